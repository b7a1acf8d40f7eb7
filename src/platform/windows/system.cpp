#include "platform/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "base/charset.h"

namespace tresk::platform::sys {

// Windows has none of these: values that no failure of its own maps onto.
const int kQuotaExceeded = 10001;
const int kTooManyLinks = 10002;
const int kTextFileBusy = 10003;
const int kNotSupported = 10004;
const int kNoSuchProcess = 10005;
const int kCrossDevice = 10006;
// NTFS and FAT find a name in any letter case.
const bool kNamesIgnoreCase = true;
const char* const kSystemName = "Windows";
const char* const kDirectoryExample = "C:\\path";

namespace {

// Windows' error codes as the errno values the file layer's texts are chosen by.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SUPPORTED:
      return kNotSupported;
    default:
      return EIO;
  }
}

int FailWith(DWORD code) {
  errno = ErrnoOf(code);
  return -1;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// One call moves at most 1 GiB: a DWORD counts the bytes, and the caller loops for the rest.
DWORD TransferSize(std::size_t count) {
  return count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
}

// A transfer at a position of the file, leaving the handle's own position alone.
OVERLAPPED OverlappedAt(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// Code page 437 bytes from 0x80 up, as the names a DOS host wrote carry them.
wchar_t WideOf(unsigned char byte) {
  if (byte < 0x80) return static_cast<wchar_t>(byte);
  const std::wstring wide =
      Wide(base::ShownText(std::string(1, static_cast<char>(byte)), base::Charset::Utf8));
  return wide.size() == 1 ? wide[0] : L'?';
}

char ByteOf(wchar_t c) {
  if (c < 0x80) return static_cast<char>(c);
  static const std::map<wchar_t, char> bytes = [] {
    std::map<wchar_t, char> table;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      table.emplace(WideOf(static_cast<unsigned char>(byte)), static_cast<char>(byte));
    }
    return table;
  }();
  const auto it = bytes.find(c);
  return it == bytes.end() ? '?' : it->second;
}

// Names of this machine that code page 437 cannot spell wholly (a user's directory named in
// Polish or Chinese, say): their host form has "?" for each such character, and since no
// Windows name holds a "?" that form stands for no other file; NativeName gives the name itself
// back for it, so a run can stand in such a directory and reach its files. Of two names with
// one form, the first one met is kept.
std::mutex unspellableLock;
std::map<std::string, std::wstring, std::less<>>& UnspellableNames() {
  static std::map<std::string, std::wstring, std::less<>> names;
  return names;
}

int StatusOfHandle(HANDLE handle, Status& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    // A device (NUL, a console) has a handle but no such information.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      status = Status{};
      status.kind = Kind::Other;
      return 0;
    }
    return FailWith(GetLastError());
  }
  status.kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::Regular;
  status.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  status.volume = info.dwVolumeSerialNumber;
  status.file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  status.links = info.nNumberOfLinks;
  return 0;
}

int StatusByName(const fs::path& path, Status& status, bool followLink) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!followLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
  const int result = StatusOfHandle(handle, status);
  if (result == 0 && !followLink) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
      status.kind = Kind::Link;
    }
  }
  CloseHandle(handle);
  return result;
}

HANDLE ConsoleOutput() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

}  // namespace

// Windows' file systems hold no name longer than 255 characters; said before the system is
// asked, as systems (and Wine) answer such a name with different errors.
static bool HoldsTooLongName(const fs::path& path) {
  for (const fs::path& part : path.relative_path()) {
    if (part.native().size() > 255) return true;
  }
  return false;
}

int Open(const fs::path& path, unsigned flags) {
  if (HoldsTooLongName(path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE,
                                      GENERIC_READ | GENERIC_WRITE};
  static constexpr int kCrtAccess[] = {_O_RDONLY, _O_WRONLY, _O_RDWR, _O_RDWR};
  if (flags & kNoFollow) {
    Status found;
    if (LinkStatusOf(path, found) == 0 && found.kind == Kind::Link) {
      errno = kTooManyLinks;
      return -1;
    }
  }
  DWORD disposition = OPEN_EXISTING;
  if ((flags & kCreate) && (flags & kExclusive)) {
    disposition = CREATE_NEW;
  } else if ((flags & kCreate) && (flags & kTruncate)) {
    disposition = CREATE_ALWAYS;
  } else if (flags & kCreate) {
    disposition = OPEN_ALWAYS;
  } else if (flags & kTruncate) {
    disposition = TRUNCATE_EXISTING;
  }
  // Shared every way, as the host's files are opened without locks: others may read, write,
  // rename and delete the file while it is open here.
  HANDLE handle = CreateFileW(path.c_str(), kAccess[flags & kAccessMask],
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 kCrtAccess[flags & kAccessMask] | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int Close(int fd) {
  return _close(fd) == 0 ? 0 : -1;
}

int64_t Read(int fd, void* into, std::size_t count) {
  DWORD got = 0;
  if (!ReadFile(HandleOf(fd), into, TransferSize(count), &got, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return FailWith(code);
  }
  return got;
}

int64_t ReadAt(int fd, void* into, std::size_t count, int64_t offset) {
  OVERLAPPED at = OverlappedAt(offset);
  DWORD got = 0;
  if (!ReadFile(HandleOf(fd), into, TransferSize(count), &got, &at)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    return FailWith(code);
  }
  return got;
}

int64_t Write(int fd, const void* from, std::size_t count) {
  DWORD put = 0;
  if (!WriteFile(HandleOf(fd), from, TransferSize(count), &put, nullptr))
    return FailWith(GetLastError());
  return put;
}

int64_t WriteAt(int fd, const void* from, std::size_t count, int64_t offset) {
  OVERLAPPED at = OverlappedAt(offset);
  DWORD put = 0;
  if (!WriteFile(HandleOf(fd), from, TransferSize(count), &put, &at))
    return FailWith(GetLastError());
  return put;
}

int Truncate(int fd, int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end)) {
    return FailWith(GetLastError());
  }
  return 0;
}

int SeekTo(int fd, int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(HandleOf(fd), to, nullptr, FILE_BEGIN) ? 0 : FailWith(GetLastError());
}

int64_t Position(int fd) {
  LARGE_INTEGER none{}, at{};
  if (!SetFilePointerEx(HandleOf(fd), none, &at, FILE_CURRENT)) return FailWith(GetLastError());
  return at.QuadPart;
}

int Sync(int fd) {
  return FlushFileBuffers(HandleOf(fd)) ? 0 : FailWith(GetLastError());
}

int StatusOf(const fs::path& path, Status& status) {
  return StatusByName(path, status, true);
}

int LinkStatusOf(const fs::path& path, Status& status) {
  return StatusByName(path, status, false);
}

int StatusOfOpen(int fd, Status& status) {
  return StatusOfHandle(HandleOf(fd), status);
}

int MayWrite(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWith(GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int SetPermissions(int /*fd*/, const Status& /*like*/) {
  return 0;
}

int ListDirectory(const fs::path& dir, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((dir / L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return FailWith(GetLastError());
  names.clear();
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(HostName(fs::path(found.cFileName)));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  return code == ERROR_NO_MORE_FILES ? 0 : FailWith(code);
}

std::string StoredName(const fs::path& path) {
  const fs::path name = path.filename();
  // A search by the name itself gives its entry as stored; a name with wildcards names no
  // entry of its own (nor can a Windows file be called so).
  if (name.native().find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW found{};
    HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return HostName(fs::path(found.cFileName));
    }
  }
  return HostName(name);
}

int RemoveFile(const fs::path& path) {
  return DeleteFileW(path.c_str()) ? 0 : FailWith(GetLastError());
}

int ReplaceByRename(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : FailWith(GetLastError());
}

int Reserve(int /*fd*/, int64_t /*length*/) {
  errno = kNotSupported;
  return -1;
}

int SystemCopy(int /*from*/, int /*to*/) {
  return 0;
}

std::string ErrorText(int error) {
  if (error == kNotSupported) return "Operation not supported";
  return std::strerror(error);
}

int OpenLeaving(const fs::path& path, unsigned flags, uint64_t) {
  // No number of handles is set for the process (OpenFileLimit): nothing to leave.
  return Open(path, flags);
}

std::optional<uint64_t> OpenFileLimit() {
  // Handles are bounded by the system's memory, not by a number set for the process.
  return std::nullopt;
}

bool OwnedByThisUser(const Status&) {
  // Access is granted by the files' lists of users, which a run cannot weigh against a tree's
  // owner; a link needs a privilege to be made at all.
  return true;
}

long ThisProcess() {
  return static_cast<long>(GetCurrentProcessId());
}

bool ProcessIsGone(long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

fs::path NativeName(std::string_view component) {
  if (component.find('?') != std::string_view::npos) {
    const std::lock_guard<std::mutex> hold(unspellableLock);
    const auto& names = UnspellableNames();
    if (const auto it = names.find(component); it != names.end()) return fs::path(it->second);
  }
  std::wstring wide;
  wide.reserve(component.size());
  for (char c : component) wide += WideOf(static_cast<unsigned char>(c));
  return fs::path(wide);
}

std::string HostName(const fs::path& name) {
  const std::wstring& wide = name.native();
  std::string bytes;
  bytes.reserve(wide.size());
  bool spelt = true;
  for (wchar_t c : wide) {
    const char byte = ByteOf(c);
    spelt = spelt && (byte != '?' || c == L'?');
    bytes += byte;
  }
  if (!spelt) {
    const std::lock_guard<std::mutex> hold(unspellableLock);
    UnspellableNames().try_emplace(bytes, wide);
  }
  return bytes;
}

fs::path RootOf(const fs::path& path) {
  const fs::path root = path.root_path();
  return root.empty() ? fs::path(L"\\") : root;
}

std::vector<std::string> NamesBelowRoot(const fs::path& path) {
  std::vector<std::string> names;
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty()) names.push_back(HostName(part));
  }
  return names;
}

std::string PathText(const fs::path& path) {
  fs::path shown = path;
  return HostName(shown.make_preferred());
}

std::string PathShown(const fs::path& path) {
  return PathText(path);
}

std::optional<fs::path> PathFromEnvironment(const char* variable) {
  const std::wstring name = Wide(variable);
  const wchar_t* value = _wgetenv(name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return fs::path(value);
}

std::tm LocalTime(std::time_t moment) {
  std::tm parts{};
  // The C runtime keeps this result per thread.
  if (const std::tm* local = std::localtime(&moment)) parts = *local;
  return parts;
}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

bool IsUnicodeConsole(int fd) {
  return IsTerminal(fd);
}

int64_t WriteUnicodeConsole(int fd, std::u16string_view text) {
  // Older consoles take no more than about 64 KiB in one call; a surrogate pair stays whole.
  std::size_t count = std::min<std::size_t>(text.size(), 8192);
  if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) {
    --count;
  }
  DWORD put = 0;
  if (!WriteConsoleW(HandleOf(fd), reinterpret_cast<const wchar_t*>(text.data()),
                     static_cast<DWORD>(count), &put, nullptr)) {
    return FailWith(GetLastError());
  }
  return put;
}

bool SameTerminal(int a, int b) {
  // A process has one console at most.
  return IsTerminal(a) && IsTerminal(b);
}

std::optional<TerminalSize> DrawingTerminal() {
  HANDLE console = ConsoleOutput();
  if (console == nullptr) return std::nullopt;
  DWORD mode = 0;
  GetConsoleMode(console, &mode);
  // Escape sequences where the console takes them (Windows 10 and later); else plain text.
  if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      !SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return std::nullopt;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return std::nullopt;
  return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
}

}  // namespace tresk::platform::sys
