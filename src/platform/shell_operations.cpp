#include "platform/shell_operations.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_files.h"
#include "platform/screen.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kTabWidth = 8;
constexpr std::size_t kBlockSize = 1 << 16;

// The command's output, unless it goes to NUL.
class Output {
 public:
  explicit Output(bool shown) : shown_(shown) {}
  void Line(std::string_view text) const {
    if (shown_) TheScreen().PrintLine(text);
  }
  bool shown() const { return shown_; }

 private:
  bool shown_;
};

std::string Reason(int error) {
  return std::strerror(error);
}

// The interpreter's message for a file that could not be created or written.
std::string WriteFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Insufficient disk space";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access denied";
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    default:
      return "File creation error";
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void Own(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and tells whether the close went well (a late write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A failed step of a copy: what the screen shows and what standard error is told.
struct CopyFailure {
  std::string screenText;
  std::string reason;
};

CopyFailure FromErrno() {
  const int error = errno;
  return CopyFailure{WriteFailureText(error), Reason(error)};
}

// The process number in the name of a copy's temporary, ".<destination>.<pid>-<n>.tmp"; 0 when
// the name is not one of this destination's temporaries.
pid_t TemporaryOwner(std::string_view name, std::string_view destination) {
  std::string prefix = ".";
  prefix += destination;
  prefix += '.';
  if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - 4) != ".tmp") {
    return 0;
  }
  const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == middle.size())
    return 0;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1))) return 0;
  return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

// A run killed while copying leaves its temporary behind, as big as the log. Those of runs that
// no longer exist are removed; one whose process still runs (another run copying now, or a
// process that took over the number) is left alone.
void RemoveStaleTemporaries(const fs::path& directory, const fs::path& destination) {
  const std::string name = destination.filename().string();
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const pid_t owner = TemporaryOwner(entry->path().filename().string(), name);
    if (owner <= 0 || owner == getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (entry->is_regular_file(ignored)) fs::remove(entry->path(), ignored);
  }
}

// Creates a file beside the destination under a name no other file has.
std::optional<CopyFailure> CreateTemporary(const fs::path& destination, fs::path& temporary,
                                           FileDescriptor& fd) {
  static unsigned counter = 0;
  const fs::path directory = destination.has_parent_path() ? destination.parent_path() : ".";
  RemoveStaleTemporaries(directory, destination);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = ".";
    name += destination.filename().string();
    name += '.';
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(++counter);
    name += ".tmp";
    temporary = directory / name;
    const int created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created >= 0) {
      fd.Own(created);
      return std::nullopt;
    }
    if (errno != EEXIST) {
      const int error = errno;
      temporary.clear();
      return CopyFailure{WriteFailureText(error),
                         "cannot create a file in " + directory.string() + ": " + Reason(error)};
    }
  }
  temporary.clear();
  return CopyFailure{"File creation error", "no free temporary name in " + directory.string()};
}

// Copies what remains of `from` into `to`, through the kernel where it can.
std::optional<CopyFailure> CopyBytes(int from, int to) {
  bool kernelCopy = true;
  while (kernelCopy) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied == 0) return std::nullopt;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EBADF) {
      kernelCopy = false;  // go on from where the kernel stopped, by reading and writing
    } else {
      const int error = errno;
      return CopyFailure{WriteFailureText(error), Reason(error)};
    }
  }
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return std::nullopt;
    if (got < 0) {
      if (errno == EINTR) continue;
      return CopyFailure{"Read fault", Reason(errno)};
    }
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got) - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        return CopyFailure{WriteFailureText(error), Reason(error)};
      }
      done += static_cast<std::size_t>(put);
    }
  }
}

std::optional<CopyFailure> CopyResolved(std::string_view source, const fs::path& from,
                                        const fs::path& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return CopyFailure{"File not found - " + std::string(source), Reason(error)};
    }
    return CopyFailure{"Access denied", Reason(error)};
  }
  struct stat sourceInfo {};
  if (::fstat(in.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    return CopyFailure{"File not found - " + std::string(source), "not a regular file"};
  }
  struct stat destinationInfo {};
  const bool replacing = ::stat(to.c_str(), &destinationInfo) == 0;
  if (replacing && S_ISDIR(destinationInfo.st_mode)) {
    return CopyFailure{"File creation error", "the destination is a directory"};
  }

  fs::path temporary;
  FileDescriptor out;
  if (std::optional<CopyFailure> failure = CreateTemporary(to, temporary, out)) return failure;
  std::optional<CopyFailure> failure;
  // The copy's blocks are reserved up front, so the file holds no blocks whose allocation is
  // still delayed: a rename over an existing file makes the file system write such a file out
  // at once, which costs several times the copy itself. A disk too small fails here, before
  // anything is written; a file system without preallocation just copies.
  const off_t expected = sourceInfo.st_size;
  bool reserved = false;
  if (expected > 0) {
    if (::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, expected) == 0) {
      reserved = true;
    } else if (errno == ENOSPC || errno == EDQUOT) {
      failure = FromErrno();
    }
  }
  if (!failure) failure = CopyBytes(in.get(), out.get());
  // A source that shrank meanwhile leaves reserved blocks beyond the copy's end: given back.
  if (!failure && reserved) {
    const off_t written = ::lseek(out.get(), 0, SEEK_CUR);
    if (written >= 0 && written < expected && ::ftruncate(out.get(), written) != 0) {
      failure = FromErrno();
    }
  }
  if (!failure && replacing) ::fchmod(out.get(), destinationInfo.st_mode & 07777);
  // The copy goes in under its name by one rename, so a run killed at any moment leaves either
  // the old destination or the whole new one, never part of it. It is not synced to the disk:
  // that would write the whole file out while the run waits, several times the copy itself, and
  // guards only against the machine going down, when the source (the host's log, which the run
  // never changes) is still there and the next run copies it again. Where the file system
  // orders a replacing rename after the file's data (ext4 does by default) the old file
  // survives even that.
  if (!out.Close() && !failure) failure = FromErrno();
  if (!failure && ::rename(temporary.c_str(), to.c_str()) != 0) failure = FromErrno();
  if (failure) {
    ::unlink(temporary.c_str());
    return failure;
  }
  return std::nullopt;
}

// Prints one line of a typed file, its tabs taken to the next multiple of eight columns.
void TypeLine(const Output& output, std::string_view line) {
  if (line.find('\t') == std::string_view::npos) {
    output.Line(line);
    return;
  }
  std::string expanded;
  for (char c : line) {
    if (c == '\t') {
      expanded.append(kTabWidth - expanded.size() % kTabWidth, ' ');
    } else {
      expanded += c;
    }
  }
  output.Line(expanded);
}

}  // namespace

ShellOutcome Perform(DosFileSystem& files, const DriveChange& change) {
  const Output output(change.shown);
  bool changed = false;
  try {
    changed = files.ChangeDrive(change.letter);
  } catch (const RunError&) {
    changed = false;
  }
  if (!changed) output.Line("Invalid drive");
  return {};
}

ShellOutcome Perform(DosFileSystem& files, const DirectoryChange& change) {
  const Output output(change.shown);
  if (change.path.empty()) {
    output.Line(files.CurrentDirectoryText());
    return {};
  }
  bool changed = false;
  try {
    changed = files.ChangeDirectory(change.path);
  } catch (const RunError&) {
    changed = false;
  }
  if (!changed) output.Line("Invalid directory");
  return {};
}

FileCopy CopyBetween(DosFileSystem& files, std::string_view source, std::string_view destination) {
  FileCopy copy;
  copy.sourceName = source;
  copy.destinationName = destination;
  try {
    copy.from = files.ResolvePath(source);
    copy.to = files.ResolvePath(destination);
  } catch (const RunError& error) {
    copy.unresolved = FileCopy::Unresolved{error.failure(), error.what()};
  }
  return copy;
}

ShellOutcome Perform(DosFileSystem& /*files*/, const FileCopy& copy) {
  const Output output(copy.shown);
  std::optional<CopyFailure> failure;
  if (copy.unresolved) {
    failure = CopyFailure{copy.unresolved->failure, copy.unresolved->reason};
  } else {
    failure = CopyResolved(copy.sourceName, copy.from, copy.to);
  }
  if (failure) {
    output.Line(failure->screenText);
    output.Line("        0 file(s) copied");
    return ShellOutcome{FailedCopy{copy.sourceName, copy.destinationName, failure->reason}};
  }
  output.Line("        1 file(s) copied");
  return {};
}

ShellOutcome Perform(DosFileSystem& files, const FileShow& show) {
  const Output output(show.shown);
  const std::string& dosName = show.name;
  if (dosName.empty()) {
    output.Line("Required parameter missing");
    return {};
  }
  int fd = -1;
  try {
    fd = ::open(files.ResolvePath(dosName).c_str(), O_RDONLY | O_CLOEXEC);
  } catch (const RunError&) {
    fd = -1;
  }
  if (fd < 0) {
    output.Line("File not found - " + dosName);
    return {};
  }
  FileDescriptor in(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    output.Line("Access denied - " + dosName);
    return {};
  }
  if (!output.shown()) return {};

  std::vector<char> buffer(kBlockSize);
  std::string line;
  bool afterCarriageReturn = false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (!line.empty()) TypeLine(output, line);
      output.Line("Read fault - " + dosName);
      return {};
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == kEndOfText) {
        if (!line.empty()) TypeLine(output, line);
        return {};
      }
      if (c == '\n' && afterCarriageReturn) {
        afterCarriageReturn = false;
        continue;
      }
      afterCarriageReturn = c == '\r';
      if (c == '\r' || c == '\n') {
        TypeLine(output, line);
        line.clear();
      } else {
        line += c;
      }
    }
  }
  if (!line.empty()) TypeLine(output, line);
  return {};
}

ShellOutcome Perform(DosFileSystem& files, const ShellOperation& operation) {
  return std::visit([&](const auto& op) { return Perform(files, op); }, operation);
}

}  // namespace tresk::platform
