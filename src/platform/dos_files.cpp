#include "platform/dos_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/file_failure_detail.h"
#include "platform/line_reader.h"
#include "platform/temporaries.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMarkWindow = 128;  // Append looks for an end-of-text mark this far back

struct OpenEntry {
  int fd = -1;
  OpenMode mode = OpenMode::Input;
  Access access = Access::ReadWrite;  // what was granted, after any fall-back
  std::string dosName;
  std::string dosDirectory;  // where the name stood when it was opened, as messages name it
  fs::path path;
  dev_t device = 0;
  ino_t inode = 0;
  std::unique_ptr<LineReader> reader;  // Input
  int64_t writeAt = 0;                 // Output and Append
  int64_t cutAt = -1;                  // Append: the mark that the first write replaces
  int32_t recordLength = 0;            // Random
  int64_t readEnd = 0;                 // Binary and Random: where the last read stopped
  // Output that replaces its file whole: written to `temporary`, renamed over `target` when it
  // is closed, removed when it is not.
  fs::path temporary;
  fs::path target;
};

// A directory's names by their folded spelling, the first in byte order for each.
using Listing = std::unordered_map<std::string, std::string>;

struct Layer {
  std::array<std::unique_ptr<OpenEntry>, kHighestFileNumber + 1> files;
  std::map<char, fs::path> mapped;
  char currentDrive = 0;  // 0 is the drive without a letter, rooted at "/" until a run pins it
  fs::path letterlessRoot = "/";
  // Current directory of each drive as the names found on disk below its root. The letterless
  // drive follows the process's working directory until it is changed here.
  std::map<char, std::vector<std::string>> directories;
  // Directories read to look up a name that is not there as written, kept for the run and
  // dropped when the run itself adds or removes a name in them.
  std::map<fs::path, Listing> listings;
  std::size_t directoryReads = 0;
};

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

char DriveLetterOf(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') {
    const char c = FoldCase(name[0]);
    if (c >= 'A' && c <= 'Z') return c;
  }
  return 0;
}

std::optional<fs::path> DriveRootIn(const Layer& layer, char letter) {
  letter = FoldCase(letter);
  const std::string variable = std::string("TRESK_DRIVE_") + letter;
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return fs::absolute(fs::path(value));
  }
  if (auto it = layer.mapped.find(letter); it != layer.mapped.end()) return it->second;
  return std::nullopt;
}

std::optional<fs::path> RootOf(const Layer& layer, char drive) {
  if (drive == 0) return layer.letterlessRoot;
  return DriveRootIn(layer, drive);
}

std::vector<std::string> CurrentParts(const Layer& layer, char drive) {
  if (auto it = layer.directories.find(drive); it != layer.directories.end()) return it->second;
  if (drive != 0) return {};
  std::error_code error;
  const fs::path cwd = fs::current_path(error);
  if (error) throw RunError("Path not found", ".");
  return SplitComponents(cwd.string());
}

fs::path Join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path path = root;
  for (const std::string& part : parts) path /= part;
  return path;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

const Listing* ListingOf(Layer& layer, const fs::path& dir) {
  if (auto it = layer.listings.find(dir); it != layer.listings.end()) return &it->second;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return nullptr;
  ++layer.directoryReads;
  Listing listing;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    // Several spellings of one name: take the first in byte order, so the choice is stable.
    auto [it, added] = listing.try_emplace(Folded(name), name);
    if (!added && name < it->second) it->second = std::string(name);
  }
  ::closedir(stream);
  return &layer.listings.emplace(dir, std::move(listing)).first->second;
}

// The run added or removed a name in the directory.
void ForgetListing(Layer& layer, const fs::path& dir) {
  layer.listings.erase(dir);
}

// The entry of dir whose name is component, exactly or else ignoring case; nothing when none.
std::optional<std::string> FindEntry(Layer& layer, const fs::path& dir,
                                     const std::string& component) {
  struct stat info {};
  if (::lstat((dir / component).c_str(), &info) == 0) return component;
  const Listing* listing = ListingOf(layer, dir);
  if (listing == nullptr) return std::nullopt;
  if (auto it = listing->find(Folded(component)); it != listing->end()) return it->second;
  return std::nullopt;
}

struct Resolved {
  char drive = 0;
  fs::path root;
  std::vector<std::string> parts;
  bool complete = true;  // every component was found on disk
  fs::path Path() const { return Join(root, parts); }
};

Resolved Resolve(Layer& layer, std::string_view dosName) {
  if (dosName.find('\0') != std::string_view::npos) {
    // Shown with the NUL spelt out, so the message does not end where the NUL stands.
    std::string shown;
    for (char c : dosName) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw RunError("Bad file name", shown);
  }
  const std::string subject(dosName);
  Resolved r;
  std::string_view rest = dosName;
  r.drive = DriveLetterOf(dosName);
  if (r.drive != 0) {
    rest.remove_prefix(2);
  } else {
    r.drive = layer.currentDrive;
  }
  const std::optional<fs::path> root = RootOf(layer, r.drive);
  if (!root) throw RunError("Path not found", subject, UnmappedDriveDetail(r.drive));
  r.root = *root;
  if (rest.empty() || !IsSeparator(rest.front())) r.parts = CurrentParts(layer, r.drive);
  std::size_t firstMissing = std::string::npos;
  for (std::string& component : SplitComponents(rest)) {
    if (component == ".") continue;
    if (component == "..") {
      // The root has no parent: ".." there stays at the root, as DOS does.
      if (!r.parts.empty()) r.parts.pop_back();
      if (r.parts.size() <= firstMissing) firstMissing = std::string::npos;
      continue;
    }
    if (firstMissing == std::string::npos) {
      if (std::optional<std::string> found = FindEntry(layer, r.Path(), component)) {
        r.parts.push_back(std::move(*found));
        continue;
      }
      firstMissing = r.parts.size();
    }
    // Not there: keep the name as written, so a new file gets the name it was given.
    r.parts.push_back(std::move(component));
  }
  r.complete = firstMissing == std::string::npos;
  return r;
}

bool IsDirectory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The current directory in DOS form (for example C:\ODAX), as "cd" shows it.
std::string CurrentDirectoryIn(const Layer& layer) {
  const char drive = layer.currentDrive;
  const std::vector<std::string> parts = CurrentParts(layer, drive);
  if (drive == 0) return Join(*RootOf(layer, 0), parts).string();
  std::string text = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += parts[i];
  }
  return text;
}

// The DOS directory a name stands in: the name up to its last separator, or the current
// directory for a bare name.
std::string DosDirectoryOf(const Layer& layer, std::string_view dosName) {
  const std::size_t separator = dosName.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    return DriveLetterOf(dosName) != 0 ? std::string(dosName.substr(0, 2))
                                       : CurrentDirectoryIn(layer);
  }
  std::string directory(dosName.substr(0, separator));
  if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) directory += '\\';
  return directory;
}

// What the line after "File not found" or "Path not found" says about a name that leads nowhere.
std::string MissingDetail(const Layer& layer, const fs::path& path, std::string_view dosName) {
  fs::path existing = path.parent_path();
  if (IsDirectory(existing)) return MissingFileDetail(path);
  while (existing.has_relative_path() && !IsDirectory(existing)) existing = existing.parent_path();
  return MissingDirectoryDetail(DosDirectoryOf(layer, dosName), path.parent_path(), existing);
}

// A name that does not exist: its file is missing, or a directory on the way to it is.
[[noreturn]] void FailMissing(const Layer& layer, const fs::path& path,
                              const std::string& subject) {
  throw RunError(IsDirectory(path.parent_path()) ? "File not found" : "Path not found", subject,
                 MissingDetail(layer, path, subject));
}

[[noreturn]] void FailAccess(const char* failure, FileAccess access, const OpenEntry& entry,
                             int error) {
  throw RunError(failure, entry.dosName,
                 FileAccessDetail(access, entry.dosName, entry.dosDirectory, entry.path, error));
}

const char* OpenErrorText(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return "Path not found";
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return "Permission denied";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return "Bad file name";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:  // EACCES, EPERM, EROFS, EISDIR and other refusals
      return "Path/File access error";
  }
}

const char* WriteErrorText(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? "Disk full" : "Device I/O error";
}

bool AccessRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

int OpenNative(const fs::path& path, int flags) {
  // O_NONBLOCK keeps a FIFO or device under a host file name from hanging the open.
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

std::string NumberSubject(int16_t number) {
  std::string subject = "#";
  subject += IntText(number);
  return subject;
}

OpenEntry& EntryOf(const Layer& layer, int16_t number) {
  if (number < 1 || number > kHighestFileNumber || !layer.files[number]) {
    throw RunError("Bad file name or number", NumberSubject(number));
  }
  return *layer.files[number];
}

void WriteAt(OpenEntry& entry, std::string_view bytes) {
  if (entry.cutAt >= 0) {
    // The end-of-text mark and anything after it give way to the appended text.
    if (::ftruncate(entry.fd, entry.cutAt) != 0) {
      FailAccess(WriteErrorText(errno), FileAccess::Writing, entry, errno);
    }
    entry.cutAt = -1;
  }
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(entry.fd, bytes.data(), bytes.size(), entry.writeAt);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailAccess(WriteErrorText(errno), FileAccess::Writing, entry, errno);
    if (put == 0) FailAccess("Disk full", FileAccess::Writing, entry, ENOSPC);
    entry.writeAt += put;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Where Append writes: at the first end-of-text mark in the last 128 bytes, else at the end.
void FindAppendPoint(OpenEntry& entry, int64_t size, bool canRead) {
  entry.writeAt = size;
  if (!canRead || size == 0) return;
  const int64_t start = std::max<int64_t>(0, size - kMarkWindow);
  char tail[kMarkWindow];
  ssize_t got;
  do {
    got = ::pread(entry.fd, tail, static_cast<std::size_t>(size - start), start);
  } while (got < 0 && errno == EINTR);
  if (got < 0) FailAccess("Device I/O error", FileAccess::Reading, entry, errno);
  const char* const begin = tail;
  const char* const end = tail + got;
  const char* mark = std::find(begin, end, kEndOfText);
  if (mark != end) {
    entry.writeAt = start + (mark - begin);
    entry.cutAt = entry.writeAt;
  }
}

bool HeldOpen(const Layer& layer, dev_t device, ino_t inode) {
  for (const auto& entry : layer.files) {
    if (entry && entry->device == device && entry->inode == inode) return true;
  }
  return false;
}

// Opens a file for a mode that may write, creating it when it is missing. A new file is made
// afresh (an exclusive create, so nothing at the name is followed); an existing one is opened
// without following a link at its name when the opening may write (ELOOP).
int OpenWriting(const fs::path& path, bool present, int access) {
  if (!present) {
    const int fd = OpenNative(path, access | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return OpenNative(path, access == O_RDONLY ? access : access | O_NOFOLLOW);
}

// Output written under its own name as it goes: into a new file, or into an empty plain file
// that has no other name (a link, a file holding data or one reached by a second name is
// "File already exists").
int OpenInPlace(const fs::path& path, bool present, const struct stat& found,
                const std::string& subject) {
  if (!present) {
    const int fd = OpenNative(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0 || errno != EEXIST) return fd;
    throw RunError("File already exists", subject);
  }
  if (!S_ISREG(found.st_mode) || found.st_size != 0 || found.st_nlink != 1) {
    throw RunError("File already exists", subject);
  }
  const int fd = OpenNative(path, O_WRONLY | O_NOFOLLOW);
  struct stat opened {};
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_size != 0 || opened.st_nlink != 1)) {
    ::close(fd);
    throw RunError("File already exists", subject);
  }
  return fd;
}

// Output that replaces its file whole: written to a temporary beside it, which Close renames
// over the name. An older plain file there passes its permissions on.
int OpenReplacing(OpenEntry& entry, const fs::path& path, bool present, const struct stat& found,
                  const std::string& subject) {
  if (present && S_ISDIR(found.st_mode)) throw RunError("Path/File access error", subject);
  // A file the host's tools could not overwrite is not replaced either.
  if (present && S_ISREG(found.st_mode) &&
      ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && AccessRefused(errno)) {
    throw RunError("Path/File access error", subject);
  }
  const int fd = CreateTemporaryBeside(path, entry.temporary);
  if (fd < 0) return fd;
  if (present && S_ISREG(found.st_mode)) ::fchmod(fd, found.st_mode & 07777);
  entry.target = path;
  return fd;
}

// Closes the entry's file; one written to a temporary goes under its name when `keep`, and is
// removed otherwise. False with errno set when a write the system held back fails, or the
// rename does.
bool CloseEntry(Layer& layer, OpenEntry& entry, bool keep) {
  bool closed = ::close(entry.fd) == 0 || errno == EINTR;
  if (entry.temporary.empty()) return closed;
  if (closed && keep && ::rename(entry.temporary.c_str(), entry.target.c_str()) == 0) {
    ForgetListing(layer, entry.target.parent_path());
    return true;
  }
  const int error = errno;
  ::unlink(entry.temporary.c_str());
  errno = error;
  return !keep;
}

int64_t LengthOf(const OpenEntry& entry) {
  struct stat info {};
  if (::fstat(entry.fd, &info) != 0) throw RunError("Device I/O error", entry.dosName);
  return info.st_size;
}

}  // namespace

struct DosFileSystem::State : Layer {};

DosFileSystem::DosFileSystem() : state_(std::make_unique<State>()) {}

DosFileSystem::~DosFileSystem() {
  for (auto& entry : state_->files) {
    if (entry) CloseEntry(*state_, *entry, false);
  }
}

DosFile DosFileSystem::Open(std::string_view dosName, const OpenWay& way, int16_t number) {
  const std::string subject(dosName);
  Layer& layer = *state_;
  if (number < 1 || number > kHighestFileNumber) {
    throw RunError("Bad file name or number", subject);
  }
  if (layer.files[number]) throw RunError("File already open", subject);
  int32_t recordLength = 0;
  if (way.mode == OpenMode::Random) {
    // Only the low 16 bits count, as a signed record length.
    recordLength = static_cast<int16_t>(static_cast<uint16_t>(way.recordLength & 0xFFFF));
    if (recordLength <= 0) throw RunError("Illegal function call", subject);
  }
  if (dosName.empty()) throw RunError("Bad file name", subject);
  const fs::path path = Resolve(layer, dosName).Path();

  auto entry = std::make_unique<OpenEntry>();
  entry->mode = way.mode;
  entry->dosName = subject;
  entry->dosDirectory = DosDirectoryOf(layer, dosName);
  entry->path = path;
  entry->recordLength = recordLength;

  if (way.mode == OpenMode::Output || way.mode == OpenMode::Append) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && HeldOpen(layer, info.st_dev, info.st_ino)) {
      throw RunError("File already open", subject);
    }
  }
  // A FIFO, device or socket under a file's name is never opened: opening alone can wait for a
  // writer or act on a device.
  struct stat found {};
  const bool present = ::lstat(path.c_str(), &found) == 0;
  struct stat target {};
  if (present && ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
      !S_ISDIR(target.st_mode)) {
    throw RunError("Path/File access error", subject);
  }

  int fd = -1;
  switch (way.mode) {
    case OpenMode::Input:
      entry->access = Access::Read;
      fd = OpenNative(path, O_RDONLY);
      if (fd < 0 && errno == ENOENT) FailMissing(*state_, path, subject);
      break;
    case OpenMode::Output:
      entry->access = Access::Write;
      fd = way.inPlace ? OpenInPlace(path, present, found, subject)
                       : OpenReplacing(*entry, path, present, found, subject);
      break;
    case OpenMode::Append:
      entry->access = Access::ReadWrite;
      fd = OpenWriting(path, present, O_RDWR);
      if (fd < 0 && AccessRefused(errno)) {
        // A file we may only write: append at its end, without looking for a mark.
        entry->access = Access::Write;
        fd = OpenWriting(path, present, O_WRONLY);
      }
      break;
    case OpenMode::Binary:
    case OpenMode::Random: {
      static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
      entry->access = way.access;
      fd = OpenWriting(path, present, kFlags[static_cast<int>(way.access)]);
      if (fd < 0 && errno == ELOOP && way.access == Access::ReadWrite) {
        // A link: never opened for writing through it. Nothing is written through these opens,
        // so the file it leads to is read.
        entry->access = Access::Read;
        fd = OpenNative(path, O_RDONLY);
        if (fd < 0 && errno == ENOENT) FailMissing(*state_, path, subject);
      }
      if (fd < 0 && way.access == Access::ReadWrite && way.fallBack && AccessRefused(errno)) {
        entry->access = Access::Write;
        fd = OpenWriting(path, present, O_WRONLY);
        if (fd < 0 && AccessRefused(errno)) {
          entry->access = Access::Read;
          fd = OpenWriting(path, present, O_RDONLY);
        }
      }
      break;
    }
  }
  if (fd < 0 && errno == ELOOP) throw RunError("Path/File access error", subject);
  if (fd < 0 && errno == ENOENT && present) FailMissing(layer, path, subject);  // a link to nothing
  if (!present && fd >= 0) ForgetListing(layer, path.parent_path());
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      throw RunError(OpenErrorText(error), subject, MissingDetail(*state_, path, subject));
    }
    FileAccess access = FileAccess::ReadingOrWriting;
    if (entry->access == Access::Read) access = FileAccess::Reading;
    if (entry->access == Access::Write) access = FileAccess::Writing;
    struct stat info {};
    if (way.mode != OpenMode::Input && ::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
      access = FileAccess::Creating;
    }
    FailAccess(OpenErrorText(error), access, *entry, error);
  }
  entry->fd = fd;

  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw RunError("Path/File access error", subject);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  entry->device = info.st_dev;
  entry->inode = info.st_ino;

  try {
    if (way.mode == OpenMode::Input) entry->reader = std::make_unique<LineReader>(fd);
    if (way.mode == OpenMode::Append) {
      FindAppendPoint(*entry, info.st_size, entry->access == Access::ReadWrite);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  layer.files[number] = std::move(entry);
  return DosFile(this, number, path);
}

bool DosFileSystem::IsOpen(int16_t number) const {
  return number >= 1 && number <= kHighestFileNumber && state_->files[number] != nullptr;
}

int16_t DosFileSystem::FreeNumber() const {
  for (int16_t number = 1; number <= kHighestFileNumber; ++number) {
    if (!state_->files[number]) return number;
  }
  throw RunError("Too many files");
}

DosFile::DosFile(DosFile&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)),
      number_(std::exchange(other.number_, 0)),
      path_(std::move(other.path_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = std::exchange(other.files_, nullptr);
    number_ = std::exchange(other.number_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

DosFile::~DosFile() {
  Release();
}

void DosFile::Release() noexcept {
  if (files_ == nullptr) return;
  std::unique_ptr<OpenEntry> entry = std::move(files_->state_->files[number_]);
  Layer& layer = *files_->state_;
  files_ = nullptr;
  // Not closed on purpose: a file that was to replace another is given up, the other kept.
  if (entry) CloseEntry(layer, *entry, false);
}

void DosFile::Close() {
  if (files_ == nullptr) return;
  std::unique_ptr<OpenEntry> entry = std::move(files_->state_->files[number_]);
  Layer& layer = *files_->state_;
  files_ = nullptr;
  if (entry && !CloseEntry(layer, *entry, true) && entry->access != Access::Read) {
    FailAccess(WriteErrorText(errno), FileAccess::Writing, *entry, errno);
  }
}

namespace {
// The entry of an open handle; a closed or moved-from one is "Bad file name or number".
OpenEntry& EntryOfHandle(const Layer* layer, int16_t number) {
  if (layer == nullptr) throw RunError("Bad file name or number", NumberSubject(number));
  return EntryOf(*layer, number);
}
}  // namespace

#define TRESK_ENTRY() EntryOfHandle(files_ ? files_->state_.get() : nullptr, number_)

int64_t DosFile::Length() const {
  return LengthOf(TRESK_ENTRY());
}

bool DosFile::AtEnd() {
  OpenEntry& entry = TRESK_ENTRY();
  switch (entry.mode) {
    case OpenMode::Input:
      try {
        return entry.reader->AtEnd();
      } catch (const RunError& error) {
        throw RunError(error.failure(), entry.dosName);
      } catch (const std::bad_alloc&) {
        throw RunError("Out of memory", entry.dosName);  // a line longer than memory holds
      }
    case OpenMode::Binary:
    case OpenMode::Random:
      return entry.readEnd >= LengthOf(entry);
    default:
      throw RunError("Bad file mode", entry.dosName);
  }
}

std::string_view DosFile::ReadLine() {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Input) throw RunError("Bad file mode", entry.dosName);
  std::string_view line;
  bool got;
  try {
    got = entry.reader->Next(line);
  } catch (const RunError& error) {
    throw RunError(error.failure(), entry.dosName);
  } catch (const std::bad_alloc&) {
    throw RunError("Out of memory", entry.dosName);  // a line longer than memory holds
  }
  if (!got) throw RunError("Input past end of file", entry.dosName);
  return line;
}

LineReader& DosFile::TextInput() {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Input) throw RunError("Bad file mode", entry.dosName);
  return *entry.reader;
}

const std::string& DosFile::name() const {
  return TRESK_ENTRY().dosName;
}

TextFileLines DosFile::LinesFrom(uint64_t offset, std::size_t blockSize) const {
  return TextFileLines(path_, offset, blockSize);
}

void DosFile::Write(std::string_view text) {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Output && entry.mode != OpenMode::Append) {
    throw RunError("Bad file mode", entry.dosName);
  }
  WriteAt(entry, text);
}

void DosFile::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  Write(line);
}

std::string DosFile::ReadBytes(int64_t position, std::size_t count) {
  OpenEntry& entry = TRESK_ENTRY();
  if ((entry.mode != OpenMode::Binary && entry.mode != OpenMode::Random) ||
      entry.access == Access::Write) {
    throw RunError("Bad file mode", entry.dosName);
  }
  if (position < 0) throw RunError("Bad record number", entry.dosName);
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    const ssize_t got =
        ::pread(entry.fd, bytes.data() + have, count - have, position + static_cast<int64_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailAccess("Device I/O error", FileAccess::Reading, entry, errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  entry.readEnd = position + static_cast<int64_t>(have);
  return bytes;
}

std::string DosFile::GetRecord(int32_t recordNumber) {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Random) throw RunError("Bad file mode", entry.dosName);
  if (recordNumber < 1) throw RunError("Bad record number", entry.dosName);
  return ReadBytes(int64_t{recordNumber - 1} * entry.recordLength,
                   static_cast<std::size_t>(entry.recordLength));
}

#undef TRESK_ENTRY

void DosFileSystem::Delete(std::string_view dosName) {
  const std::string subject(dosName);
  if (dosName.empty()) throw RunError("Bad file name", subject);
  const fs::path path = Resolve(*state_, dosName).Path();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) FailMissing(*state_, path, subject);
    throw RunError(OpenErrorText(errno), subject,
                   FileAccessDetail(FileAccess::Deleting, subject, DosDirectoryOf(*state_, subject),
                                    path, errno));
  }
  if (S_ISDIR(info.st_mode)) throw RunError("Path/File access error", subject);
  if (HeldOpen(*state_, info.st_dev, info.st_ino)) throw RunError("File already open", subject);
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) FailMissing(*state_, path, subject);
    throw RunError(OpenErrorText(errno), subject,
                   FileAccessDetail(FileAccess::Deleting, subject, DosDirectoryOf(*state_, subject),
                                    path, errno));
  }
  ForgetListing(*state_, path.parent_path());
}

bool DosFileSystem::IsPresent(std::string_view dosName) {
  const std::string subject(dosName);
  if (dosName.empty()) throw RunError("Bad file name", subject);
  const fs::path path = Resolve(*state_, dosName).Path();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) {
    if (!IsDirectory(path.parent_path())) {
      throw RunError("Path not found", subject, MissingDetail(*state_, path, subject));
    }
    return false;
  }
  throw RunError(OpenErrorText(errno), subject,
                 FileAccessDetail(FileAccess::Reading, subject, DosDirectoryOf(*state_, subject),
                                  path, errno));
}

RunError DosFileSystem::DirectoryNotFound(std::string_view dosPath) {
  const std::string subject(dosPath);
  fs::path path;
  try {
    path = Resolve(*state_, dosPath).Path();
  } catch (const RunError& error) {
    return RunError("Path not found", subject, error.detail());
  }
  fs::path existing = path;
  while (existing.has_relative_path() && !IsDirectory(existing)) existing = existing.parent_path();
  return RunError("Path not found", subject, MissingDirectoryDetail(subject, path, existing));
}

FileKind DosFileSystem::KindOf(std::string_view dosName) {
  if (!IsPresent(dosName)) return FileKind::Missing;
  struct stat info {};
  if (::stat(Resolve(*state_, dosName).Path().c_str(), &info) != 0) return FileKind::Missing;
  if (S_ISREG(info.st_mode)) return FileKind::File;
  if (S_ISDIR(info.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(info.st_mode)) return FileKind::Fifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::Socket;
  return FileKind::Device;
}

bool DosFileSystem::IsFreeForNewFile(std::string_view dosName) {
  struct stat info {};
  if (::lstat(ResolvePath(dosName).c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && info.st_size == 0 && info.st_nlink == 1;
}

void DosFileSystem::NoteNamesChanged(const fs::path& directory) {
  ForgetListing(*state_, directory);
}

std::size_t DosFileSystem::DirectoryReads() const {
  return state_->directoryReads;
}

bool DosFileSystem::ChangeDrive(char letter) {
  letter = FoldCase(letter);
  if (letter < 'A' || letter > 'Z') return false;
  const std::optional<fs::path> root = DriveRoot(letter);
  if (!root || !IsDirectory(*root)) return false;
  state_->currentDrive = letter;
  return true;
}

bool DosFileSystem::ChangeDirectory(std::string_view dosPath) {
  Resolved r;
  try {
    r = Resolve(*state_, dosPath);
  } catch (const RunError&) {
    return false;
  }
  if (!r.complete || !IsDirectory(r.Path())) return false;
  state_->directories[r.drive] = std::move(r.parts);
  return true;
}

std::string DosFileSystem::CurrentDirectoryText() {
  return CurrentDirectoryIn(*state_);
}

void DosFileSystem::MapDrive(char letter, const fs::path& root) {
  state_->mapped[FoldCase(letter)] = fs::absolute(root);
}

void DosFileSystem::MapDriveOfMainDir(std::string_view mainDir) {
  while (!mainDir.empty() && mainDir.back() == ' ') mainDir.remove_suffix(1);
  const char letter = DriveLetterOf(mainDir);
  Layer& layer = *state_;
  const fs::path here =
      Join(*RootOf(layer, layer.currentDrive), CurrentParts(layer, layer.currentDrive));
  if (layer.currentDrive == 0) {
    // From here on a name without a drive letter never reaches above the directory the run
    // stands in (or, for a main directory such as \ODAX, above the root it implies): a blank
    // or letterless path of the host must not lead to the machine's own root.
    layer.letterlessRoot = here;
    layer.directories[0] = {};
    if (letter == 0 && !mainDir.empty() && IsSeparator(mainDir.front())) {
      std::vector<std::string> own = SplitComponents(mainDir);
      std::erase(own, std::string("."));
      const std::vector<std::string> full = SplitComponents(here.string());
      if (std::find(own.begin(), own.end(), "..") == own.end() && own.size() <= full.size() &&
          std::equal(own.begin(), own.end(), full.end() - static_cast<std::ptrdiff_t>(own.size()),
                     SameNameIgnoringCase)) {
        const std::size_t keep = full.size() - own.size();
        fs::path root("/");
        for (std::size_t i = 0; i < keep; ++i) root /= full[i];
        layer.letterlessRoot = root;
        layer.directories[0] = std::vector<std::string>(full.begin() + keep, full.end());
      }
    }
  }
  if (letter == 0) return;

  if (DriveRootIn(layer, letter)) {
    // Mapped already (by the environment, say): when the main directory is where the run
    // stands, make it the current directory so that the drive letter shows.
    Resolved r;
    try {
      r = Resolve(layer, mainDir);
    } catch (const RunError&) {
      return;
    }
    struct stat a {
    }, b{};
    if (r.complete && ::stat(r.Path().c_str(), &a) == 0 && ::stat(here.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      layer.currentDrive = letter;
      layer.directories[letter] = r.parts;
    }
    return;
  }

  std::vector<std::string> own = SplitComponents(mainDir.substr(2));
  std::erase(own, std::string("."));
  if (std::find(own.begin(), own.end(), "..") != own.end()) return;
  const std::vector<std::string> full = SplitComponents(here.string());
  if (own.size() > full.size()) return;
  const std::size_t keep = full.size() - own.size();
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (!SameNameIgnoringCase(full[keep + i], own[i])) return;
  }
  fs::path root("/");
  for (std::size_t i = 0; i < keep; ++i) root /= full[i];
  layer.mapped[letter] = root;
  layer.currentDrive = letter;
  layer.directories[letter] = std::vector<std::string>(full.begin() + keep, full.end());
}

std::optional<fs::path> DosFileSystem::DriveRoot(char letter) const {
  return DriveRootIn(*state_, letter);
}

fs::path DosFileSystem::ResolvePath(std::string_view dosName) {
  return Resolve(*state_, dosName).Path();
}

}  // namespace tresk::platform
