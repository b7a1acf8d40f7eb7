#include "platform/read_only_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "base/run_error.h"

namespace tresk::platform {

namespace {

std::string FailureText(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
      return "Permission denied";
    default:
      return std::strerror(error);
  }
}

[[noreturn]] void Fail(int error, std::string_view name) {
  throw RunError(FailureText(error), std::string(name));
}

int OpenForReading(const std::filesystem::path& path, std::string_view dosName) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno, dosName);
  return fd;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to count bytes, fewer only at the end of the file.
std::size_t ReadFully(int fd, char* into, std::size_t count, std::string_view name) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, name);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::vector<std::string> RegularFilesIn(const std::filesystem::path& dir,
                                        std::string_view dosName) {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) {
    Fail(errno == ENOENT ? ENOTDIR : errno, dosName);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    struct stat info {};
    const std::string name = entry->d_name;
    if (::stat((dir / name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) Fail(error, dosName);
  return names;
}

std::optional<uint64_t> RegularFileSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t count,
                          std::string_view dosName) {
  Descriptor file(OpenForReading(path, dosName));
  std::string bytes(count, '\0');
  bytes.resize(ReadFully(file.get(), bytes.data(), count, dosName));
  return bytes;
}

FileEnd ReadFileEnd(const std::filesystem::path& path, std::size_t count,
                    std::string_view dosName) {
  Descriptor file(OpenForReading(path, dosName));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Fail(errno, dosName);
  const auto size = static_cast<uint64_t>(info.st_size);
  FileEnd end;
  end.wholeFile = size <= count;
  const uint64_t from = end.wholeFile ? 0 : size - count;
  if (::lseek(file.get(), static_cast<off_t>(from), SEEK_SET) < 0) Fail(errno, dosName);
  end.bytes.resize(static_cast<std::size_t>(size - from));
  end.bytes.resize(ReadFully(file.get(), end.bytes.data(), end.bytes.size(), dosName));
  return end;
}

bool FileBeginsWith(const std::filesystem::path& whole, std::string_view wholeName,
                    const std::filesystem::path& part, std::string_view partName) {
  Descriptor a(OpenForReading(whole, wholeName));
  Descriptor b(OpenForReading(part, partName));
  constexpr std::size_t kBlock = 1 << 16;
  auto wholeBlock = std::make_unique<char[]>(kBlock);
  auto partBlock = std::make_unique<char[]>(kBlock);
  for (;;) {
    const std::size_t fromPart = ReadFully(b.get(), partBlock.get(), kBlock, partName);
    if (fromPart == 0) return true;
    const std::size_t fromWhole = ReadFully(a.get(), wholeBlock.get(), fromPart, wholeName);
    if (fromWhole != fromPart || std::memcmp(wholeBlock.get(), partBlock.get(), fromPart) != 0) {
      return false;
    }
  }
}

ReadOnlyTextFile::ReadOnlyTextFile(const std::filesystem::path& path, std::string_view dosName)
    : fd_(OpenForReading(path, dosName)), reader_(fd_) {}

ReadOnlyTextFile::~ReadOnlyTextFile() {
  ::close(fd_);
}

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

void ReplaceFileWith(const std::filesystem::path& path, std::string_view bytes) {
  const std::string name = path.string();
  // Only a plain file is replaced: renaming over a link, a device or a pipe (such as
  // /dev/stdout) would put a file where the system keeps something else.
  struct stat target {};
  if (::lstat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    throw RunError("not a regular file (a link, a device or a directory), so not replaced", name);
  }
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno == ENOENT ? ENOTDIR : errno, name);  // its directory is missing
  auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    Fail(error, name);
  };
  // A file that is replaced keeps its permissions.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) give_up(errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      give_up(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) give_up(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(error, name);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(error, name);
  }
}

}  // namespace tresk::platform
