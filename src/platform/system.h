#pragma once
// The operating system as the rest of the platform layer uses it: files (descriptors, reads and
// writes at offsets, status, directory listings, renames), processes, the local time and the
// standard streams. platform/linux/ and platform/windows/ implement it. A failure comes back as -1
// with an errno value (Windows' error codes are mapped onto those), so that the texts the host's
// tools show are chosen in one place for every system. Interrupted calls are retried here.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tresk::platform::sys {

namespace fs = std::filesystem;

// Failures one system has and the other lacks, as errno values everywhere.
extern const int kQuotaExceeded;  // EDQUOT
extern const int kTooManyLinks;   // ELOOP
extern const int kTextFileBusy;   // ETXTBSY
extern const int kNotSupported;   // EOPNOTSUPP
extern const int kNoSuchProcess;  // ESRCH
extern const int kCrossDevice;    // EXDEV

enum OpenFlags : unsigned {
  kReadOnly = 0,
  kWriteOnly = 1,
  kReadWrite = 2,
  kAccessMask = 3,
  kCreate = 4,
  kTruncate = 8,
  kExclusive = 16,
  // A link at the path's last name is not followed: the open fails with kTooManyLinks.
  kNoFollow = 32,
};

// Opens a file; -1 and errno on failure. The descriptor is not inherited by programs started
// later, never makes a terminal the controlling one, and the open does not wait for a FIFO or
// a device under a host's file name (reads and writes on it may).
int Open(const fs::path& path, unsigned flags);
// Open for a reader on another thread: fails with EMFILE when fewer than `leave` descriptors
// would be left to the process, so the run's own opens never fail for the readers' sake. The
// process's opens take turns with it (Open included), so no other open slips in between.
int OpenLeaving(const fs::path& path, unsigned flags, uint64_t leave);
int Close(int fd);
// Bytes moved (0 at the end of the file), or -1 and errno. ReadAt and WriteAt may move the
// position that Read and Write use (Windows moves it), so a descriptor is used one way only.
int64_t Read(int fd, void* into, std::size_t count);
int64_t ReadAt(int fd, void* into, std::size_t count, int64_t offset);
int64_t Write(int fd, const void* from, std::size_t count);
int64_t WriteAt(int fd, const void* from, std::size_t count, int64_t offset);
int Truncate(int fd, int64_t length);
int SeekTo(int fd, int64_t offset);
// The position a descriptor reads or writes at next; -1 and errno.
int64_t Position(int fd);
// Writes what the system holds of the file to the disk.
int Sync(int fd);

enum class Kind { Regular, Directory, Link, Fifo, Socket, Other };
struct Status {
  Kind kind = Kind::Other;
  int64_t size = 0;
  // Which file it is: two names of one file give the same pair.
  uint64_t volume = 0;
  uint64_t file = 0;
  unsigned permissions = 0;
  uint64_t links = 1;  // names the file has
  uint64_t owner = 0;  // the user who owns it, where files have owners
};
// 0, or -1 and errno (ENOENT when nothing has the name). StatusOf follows a link at the end of
// the path, LinkStatusOf reports the link itself.
int StatusOf(const fs::path& path, Status& status);
int LinkStatusOf(const fs::path& path, Status& status);
int StatusOfOpen(int fd, Status& status);
inline bool SameFile(const Status& a, const Status& b) {
  return a.volume == b.volume && a.file == b.file;
}
// Gives the file the permissions of another (a replaced file keeps its own); systems without
// such permissions do nothing.
int SetPermissions(int fd, const Status& like);

// True when the user this process runs as owns the file (always where files have no owners):
// a process of another user may reach what the owner cannot.
bool OwnedByThisUser(const Status& status);

// 0 when this process may write to the file at path, else -1 and errno (EACCES and the like).
int MayWrite(const fs::path& path);

// The system's name and a directory as it writes one, for messages that say what to set.
extern const char* const kSystemName;        // "Linux"
extern const char* const kDirectoryExample;  // "/path"

// True where the system itself finds a name in any letter case (so a name found by no exact
// lookup is not there in any spelling).
extern const bool kNamesIgnoreCase;
// The last name of path as the directory holds it, in the host's bytes: where the system finds
// names in any letter case, the spelling stored on disk (path must name an entry that is there);
// elsewhere the name itself.
std::string StoredName(const fs::path& path);
// The names in a directory, "." and ".." left out; -1 and errno when it cannot be read.
int ListDirectory(const fs::path& dir, std::vector<std::string>& names);
int RemoveFile(const fs::path& path);
// Renames from over to, replacing a file at to in one step.
int ReplaceByRename(const fs::path& from, const fs::path& to);

// Reserves room for the first length bytes of the file ahead of the writes, without changing
// its length: ENOSPC (or kQuotaExceeded) when the disk lacks it, kNotSupported where the file
// system or the system offers no such thing.
int Reserve(int fd, int64_t length);
// Copies the rest of from to the end of to through the system: 1 when all is copied, 0 when
// the caller is to copy what is left by reading and writing, -1 and errno on a failure.
int SystemCopy(int from, int to);

// The text of an errno value, for messages that give the reason of a failure.
std::string ErrorText(int error);
// The most descriptors this process may hold open at once (as ulimit -n sets it); nothing where
// the system sets a process no such limit.
std::optional<uint64_t> OpenFileLimit();

long ThisProcess();
// True when no process has the number (so a temporary it left may go).
bool ProcessIsGone(long pid);

// A DOS name's bytes as a native name component, and a native name component as the bytes the
// host's tools would show (on Linux both are the bytes themselves).
fs::path NativeName(std::string_view component);
std::string HostName(const fs::path& name);
// A native absolute path as its root ("/", "C:\") and the names below it, split at this
// system's own separators only (on Linux "/" alone: a backslash is part of a name there).
fs::path RootOf(const fs::path& path);
std::vector<std::string> NamesBelowRoot(const fs::path& path);
// A native path as text for the screen, in the host's bytes.
std::string PathText(const fs::path& path);
// A native path as a message shows it, in code page 437 (on Linux a UTF-8 name is spelled in it,
// Cp437OfName; on Windows that is PathText).
std::string PathShown(const fs::path& path);
// The native path an environment variable names; nothing when it is unset or empty.
std::optional<fs::path> PathFromEnvironment(const char* variable);

// The local time of a moment.
std::tm LocalTime(std::time_t moment);

// Standard input, output and error.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
bool IsTerminal(int fd);
// True when the stream is a console that takes its text as UTF-16 whatever its code page (a
// Windows console); never on Linux, whose terminals take bytes.
bool IsUnicodeConsole(int fd);
// Writes the text to such a console: the count of UTF-16 units written, or -1 and errno.
int64_t WriteUnicodeConsole(int fd, std::u16string_view text);
// True when both are the same terminal (so what one shows the other need not show again).
bool SameTerminal(int a, int b);
// Standard output as a terminal that the screen can be drawn on in place with escape
// sequences, and its size; nothing when it is not one (on Linux also when TERM is unset, empty
// or "dumb").
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};
std::optional<TerminalSize> DrawingTerminal();

}  // namespace tresk::platform::sys
