/*
 * Carries out file, process, environment and terminal requests through direct Linux system calls.
 * File calls report failure as a negative result with the reason in errno, so a caller must read
 * errno before it makes another call. Opening goes through one process-wide mutex, and the flags a
 * caller passes are turned into native ones in a single place. Calls that a signal may interrupt
 * are repeated by a shared helper, while the status calls share one conversion from the kernel's
 * record.
 */
#include "platform/system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/charset.h"

namespace tresk::platform::sys {

const int kQuotaExceeded = EDQUOT;
const int kTooManyLinks = ELOOP;
const int kTextFileBusy = ETXTBSY;
const int kNotSupported = EOPNOTSUPP;
const int kNoSuchProcess = ESRCH;
const int kCrossDevice = EXDEV;
const bool kNamesIgnoreCase = false;
const char* const kSystemName = "Linux";
const char* const kDirectoryExample = "/path";

namespace {

// The mask 07777 drops the file type but keeps the set-id and sticky bits, so a mode of 0100644 is
// stored as 0644. SetPermissions hands this value to fchmod as it is.
void Fill(const struct stat& info, Status& status) {
  status.kind = S_ISREG(info.st_mode)    ? Kind::Regular
                : S_ISDIR(info.st_mode)  ? Kind::Directory
                : S_ISLNK(info.st_mode)  ? Kind::Link
                : S_ISFIFO(info.st_mode) ? Kind::Fifo
                : S_ISSOCK(info.st_mode) ? Kind::Socket
                                         : Kind::Other;
  status.links = info.st_nlink;
  status.owner = info.st_uid;
  status.size = info.st_size;
  status.volume = info.st_dev;
  status.file = info.st_ino;
  status.permissions = info.st_mode & 07777;
}

// Runs the call again for as long as a signal interrupts it. The call must return a signed number,
// negative on failure; any other failure comes back at once with errno untouched.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

namespace {

// The process's opens take turns, so an open that counts what is left sees no other midway.
std::mutex& OpenTurns() {
  static std::mutex turns;
  return turns;
}

int OpenNow(const fs::path& path, unsigned flags) {
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR};
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started
  // later.
  int native = kAccess[flags & kAccessMask] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags & kCreate) native |= O_CREAT;
  if (flags & kTruncate) native |= O_TRUNC;
  if (flags & kExclusive) native |= O_EXCL;
  if (flags & kNoFollow) native |= O_NOFOLLOW;
  // The mode 0666 matters only when the file is created, and the process's umask narrows it: with
  // umask 022 the file gets 0644.
  const int fd = Retried([&] { return ::open(path.c_str(), native, 0666); });
  if (fd >= 0) {
    // Non-blocking only for the open itself: reads and writes wait as they should.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

int Open(const fs::path& path, unsigned flags) {
  std::lock_guard<std::mutex> turn(OpenTurns());
  return OpenNow(path, flags);
}

// Opens only if at least `leave` descriptor numbers remain above the new one. With a limit of 1024
// and leave 10, descriptor 1013 is kept (1023 is below 1024) and 1014 is closed again and reported
// as EMFILE.
int OpenLeaving(const fs::path& path, unsigned flags, uint64_t leave) {
  std::lock_guard<std::mutex> turn(OpenTurns());
  const int fd = OpenNow(path, flags);
  // The lowest free number is given, so every one below it is taken.
  const std::optional<uint64_t> limit = OpenFileLimit();
  if (fd >= 0 && limit && static_cast<uint64_t>(fd) + leave >= *limit) {
    ::close(fd);
    // Set after the close, which may itself change errno.
    errno = EMFILE;
    return -1;
  }
  return fd;
}

// Not repeated through Retried: the number may already belong to a file another thread has just
// opened, and a second close would hit that one.
int Close(int fd) {
  // A close that is interrupted has closed the descriptor all the same.
  return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}

int64_t Read(int fd, void* into, std::size_t count) {
  return Retried([&] { return ::read(fd, into, count); });
}

// Leaves the descriptor's own position alone. Fewer bytes than asked may come back, and 0 means
// the offset is at or past the end.
int64_t ReadAt(int fd, void* into, std::size_t count, int64_t offset) {
  return Retried([&] { return ::pread(fd, into, count, offset); });
}

int64_t Write(int fd, const void* from, std::size_t count) {
  return Retried([&] { return ::write(fd, from, count); });
}

int64_t WriteAt(int fd, const void* from, std::size_t count, int64_t offset) {
  return Retried([&] { return ::pwrite(fd, from, count, offset); });
}

int Truncate(int fd, int64_t length) {
  return Retried([&] { return ::ftruncate(fd, length); });
}

int SeekTo(int fd, int64_t offset) {
  // The new offset can exceed an int, so only success or failure is returned.
  return ::lseek(fd, offset, SEEK_SET) < 0 ? -1 : 0;
}

int64_t Position(int fd) {
  return ::lseek(fd, 0, SEEK_CUR);
}

int Sync(int fd) {
  return Retried([&] { return ::fsync(fd); });
}

int StatusOf(const fs::path& path, Status& status) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int LinkStatusOf(const fs::path& path, Status& status) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int StatusOfOpen(int fd, Status& status) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

// Returns 0 when writing is allowed. AT_EACCESS asks for the effective user, the one an open is
// judged by, not the real one.
int MayWrite(const fs::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
}

int SetPermissions(int fd, const Status& like) {
  return ::fchmod(fd, like.permissions);
}

int ListDirectory(const fs::path& dir, std::vector<std::string>& names) {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return -1;
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared again after the work on each name, which may have set it.
    errno = 0;
  }
  // Saved because closedir may overwrite it. After a failure midway, names holds the entries read
  // so far.
  const int error = errno;
  ::closedir(stream);
  errno = error;
  return error == 0 ? 0 : -1;
}

int RemoveFile(const fs::path& path) {
  return ::unlink(path.c_str());
}

int ReplaceByRename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

// Sets disk blocks aside without changing the file's visible size.
int Reserve(int fd, int64_t length) {
  return Retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); });
}

// Returns 1 when the source is at its end, 0 when the kernel cannot do this copy, and -1 on a real
// failure. The null offsets make the kernel advance both descriptors' positions, which is what
// lets a caller carry on after 0. Each call asks for at most 1 GiB, so 2.5 GiB takes at least
// three calls and a last one that copies nothing.
int SystemCopy(int from, int to) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied == 0) return 1;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    // Not offered here: the caller goes on from where the kernel stopped.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EBADF) {
      return 0;
    }
    return -1;
  }
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

std::optional<uint64_t> OpenFileLimit() {
  struct rlimit limit {};
  // The soft limit is the one the kernel enforces. Without a value, OpenLeaving refuses nothing.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

bool OwnedByThisUser(const Status& status) {
  return status.owner == static_cast<uint64_t>(::geteuid());
}

long ThisProcess() {
  return ::getpid();
}

bool ProcessIsGone(long pid) {
  // Signal 0 delivers nothing and only checks the target. EPERM means the process exists under
  // another user, so only ESRCH counts as gone.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string StoredName(const fs::path& path) {
  return path.filename().string();
}

fs::path NativeName(std::string_view component) {
  return fs::path(std::string(component));
}

std::string HostName(const fs::path& name) {
  return name.string();
}

fs::path RootOf(const fs::path& /*path*/) {
  return "/";
}

std::vector<std::string> NamesBelowRoot(const fs::path& path) {
  // Only "/" separates: a backslash is an ordinary character of a Linux name (a DOS path's
  // separator only).
  const std::string text = path.string();
  std::vector<std::string> names;
  std::size_t start = 0;
  // Runs one step past the last character so that a final name without a slash is stored too.
  // Empty pieces are skipped: "/a//b/" gives "a" and "b", and "/" gives nothing.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      if (i > start) names.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

std::string PathText(const fs::path& path) {
  return path.string();
}

std::string PathShown(const fs::path& path) {
  return base::Cp437OfName(path.string());
}

std::optional<fs::path> PathFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::tm LocalTime(std::time_t moment) {
  std::tm parts{};
  localtime_r(&moment, &parts);
  return parts;
}

bool IsTerminal(int fd) {
  return ::isatty(fd) != 0;
}

bool IsUnicodeConsole(int /*fd*/) {
  return false;
}

int64_t WriteUnicodeConsole(int /*fd*/, std::u16string_view /*text*/) {
  errno = kNotSupported;
  return -1;
}

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  // Compares st_rdev, the number of the terminal device itself; st_dev would name the file system
  // holding the device node, which different terminals share.
  return ::isatty(a) && ::isatty(b) && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

std::optional<TerminalSize> DrawingTerminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return std::nullopt;
  winsize size{};
  if (!::isatty(STDOUT_FILENO) || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace tresk::platform::sys
