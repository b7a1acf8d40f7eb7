#include "platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
#include "platform/system.h"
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
  sys::Status identity;                // which file it is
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
  fs::path letterlessRoot = "/";  // "/" on Linux; a Windows run sets its drive's root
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
    if (base::FoldCase(a[i]) != base::FoldCase(b[i])) return false;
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
    const char c = base::FoldCase(name[0]);
    if (c >= 'A' && c <= 'Z') return c;
  }
  return 0;
}

std::optional<fs::path> DriveRootIn(const Layer& layer, char letter) {
  letter = base::FoldCase(letter);
  const std::string variable = std::string("TRESK_DRIVE_") + letter;
  if (std::optional<fs::path> value = sys::PathFromEnvironment(variable.c_str())) {
    return fs::absolute(*value);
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
  if (error) throw base::RunError("Path not found", ".");
  return sys::NamesBelowRoot(cwd);
}

fs::path Join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path path = root;
  for (const std::string& part : parts) path /= sys::NativeName(part);
  return path;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = base::FoldCase(c);
  return folded;
}

const Listing* ListingOf(Layer& layer, const fs::path& dir) {
  if (auto it = layer.listings.find(dir); it != layer.listings.end()) return &it->second;
  std::vector<std::string> names;
  if (sys::ListDirectory(dir, names) != 0) return nullptr;
  ++layer.directoryReads;
  Listing listing;
  for (const std::string& name : names) {
    // Several spellings of one name: take the first in byte order, so the choice is stable.
    auto [it, added] = listing.try_emplace(Folded(name), name);
    if (!added && name < it->second) it->second = name;
  }
  return &layer.listings.emplace(dir, std::move(listing)).first->second;
}

// The run added or removed a name in the directory.
void ForgetListing(Layer& layer, const fs::path& dir) {
  layer.listings.erase(dir);
}

// The entry of dir whose name is component, exactly or else ignoring case; nothing when none.
std::optional<std::string> FindEntry(Layer& layer, const fs::path& dir,
                                     const std::string& component) {
  sys::Status info;
  const fs::path path = dir / sys::NativeName(component);
  if (sys::LinkStatusOf(path, info) == 0) {
    // Found in some spelling: the one on disk, as a listing would give it.
    return sys::kNamesIgnoreCase ? sys::StoredName(path) : component;
  }
  if (sys::kNamesIgnoreCase) return std::nullopt;  // the system found no spelling of it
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
    throw base::RunError("Bad file name", shown);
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
  if (!root) throw base::RunError("Path not found", subject, UnmappedDriveDetail(r.drive));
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
  sys::Status info;
  return sys::StatusOf(path, info) == 0 && info.kind == sys::Kind::Directory;
}

// The current directory in DOS form (for example C:\ODAX), as "cd" shows it.
std::string CurrentDirectoryIn(const Layer& layer) {
  const char drive = layer.currentDrive;
  const std::vector<std::string> parts = CurrentParts(layer, drive);
  if (drive == 0) return sys::PathText(Join(*RootOf(layer, 0), parts));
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
  throw base::RunError(IsDirectory(path.parent_path()) ? "File not found" : "Path not found",
                       subject, MissingDetail(layer, path, subject));
}

[[noreturn]] void FailAccess(const char* failure, FileAccess access, const OpenEntry& entry,
                             int error) {
  throw base::RunError(
      failure, entry.dosName,
      FileAccessDetail(access, entry.dosName, entry.dosDirectory, entry.path, error));
}

const char* OpenErrorText(int error) {
  if (error == ENOENT || error == ENOTDIR || error == sys::kTooManyLinks) return "Path not found";
  if (error == sys::kTextFileBusy || error == EBUSY || error == EAGAIN) return "Permission denied";
  if (error == EMFILE || error == ENFILE) return "Too many files";
  if (error == ENAMETOOLONG || error == EINVAL || error == EILSEQ) return "Bad file name";
  if (error == ENOSPC || error == sys::kQuotaExceeded) return "Disk full";
  return "Path/File access error";  // EACCES, EPERM, EROFS, EISDIR and other refusals
}

const char* WriteErrorText(int error) {
  return (error == ENOSPC || error == sys::kQuotaExceeded || error == EFBIG) ? "Disk full"
                                                                             : "Device I/O error";
}

bool AccessRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

std::string NumberSubject(int16_t number) {
  std::string subject = "#";
  subject += base::IntText(number);
  return subject;
}

OpenEntry& EntryOf(const Layer& layer, int16_t number) {
  if (number < 1 || number > kHighestFileNumber || !layer.files[number]) {
    throw base::RunError("Bad file name or number", NumberSubject(number));
  }
  return *layer.files[number];
}

void WriteAt(OpenEntry& entry, std::string_view bytes) {
  if (entry.cutAt >= 0) {
    // The end-of-text mark and anything after it give way to the appended text.
    if (sys::Truncate(entry.fd, entry.cutAt) != 0) {
      FailAccess(WriteErrorText(errno), FileAccess::Writing, entry, errno);
    }
    entry.cutAt = -1;
  }
  while (!bytes.empty()) {
    const int64_t put = sys::WriteAt(entry.fd, bytes.data(), bytes.size(), entry.writeAt);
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
  const int64_t got = sys::ReadAt(entry.fd, tail, static_cast<std::size_t>(size - start), start);
  if (got < 0) FailAccess("Device I/O error", FileAccess::Reading, entry, errno);
  const char* const begin = tail;
  const char* const end = tail + got;
  const char* mark = std::find(begin, end, base::kEndOfText);
  if (mark != end) {
    entry.writeAt = start + (mark - begin);
    entry.cutAt = entry.writeAt;
  }
}

bool HeldOpen(const Layer& layer, const sys::Status& file) {
  for (const auto& entry : layer.files) {
    if (entry && sys::SameFile(entry->identity, file)) return true;
  }
  return false;
}

// Opens a file for a mode that may write, creating it when it is missing. A new file is made
// afresh (an exclusive create, so nothing at the name is followed); an existing one is opened
// without following a link at its name when the opening may write (ELOOP).
int OpenWriting(const fs::path& path, bool present, unsigned access) {
  if (!present) {
    const int fd = sys::Open(path, access | sys::kCreate | sys::kExclusive | sys::kNoFollow);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return sys::Open(path, access == sys::kReadOnly ? access : access | sys::kNoFollow);
}

// Output written under its own name as it goes: into a new file, or into an empty plain file
// that has no other name (a link, a file holding data or one reached by a second name is
// "File already exists").
int OpenInPlace(const fs::path& path, bool present, const sys::Status& found,
                const std::string& subject) {
  if (!present) {
    const int fd =
        sys::Open(path, sys::kWriteOnly | sys::kCreate | sys::kExclusive | sys::kNoFollow);
    if (fd >= 0 || errno != EEXIST) return fd;
    throw base::RunError("File already exists", subject);
  }
  if (found.kind != sys::Kind::Regular || found.size != 0 || found.links != 1) {
    throw base::RunError("File already exists", subject);
  }
  const int fd = sys::Open(path, sys::kWriteOnly | sys::kNoFollow);
  sys::Status opened;
  if (fd >= 0 && (sys::StatusOfOpen(fd, opened) != 0 || opened.size != 0 || opened.links != 1)) {
    sys::Close(fd);
    throw base::RunError("File already exists", subject);
  }
  return fd;
}

// Output that replaces its file whole: written to a temporary beside it, which Close renames
// over the name. An older plain file there passes its permissions on.
int OpenReplacing(OpenEntry& entry, const fs::path& path, bool present, const sys::Status& found,
                  const std::string& subject) {
  if (present && found.kind == sys::Kind::Directory) {
    throw base::RunError("Path/File access error", subject);
  }
  // A file the host's tools could not overwrite is not replaced either.
  if (present && found.kind == sys::Kind::Regular && sys::MayWrite(path) != 0 &&
      AccessRefused(errno)) {
    throw base::RunError("Path/File access error", subject);
  }
  const int fd = CreateTemporaryBeside(path, entry.temporary);
  if (fd < 0) return fd;
  if (present && found.kind == sys::Kind::Regular) sys::SetPermissions(fd, found);
  entry.target = path;
  return fd;
}

// Closes the entry's file; one written to a temporary goes under its name when `keep`, and is
// removed otherwise. False with errno set when a write the system held back fails, or the
// rename does.
bool CloseEntry(Layer& layer, OpenEntry& entry, bool keep) {
  bool closed = sys::Close(entry.fd) == 0;
  if (entry.temporary.empty()) return closed;
  if (closed && keep && sys::ReplaceByRename(entry.temporary, entry.target) == 0) {
    ForgetListing(layer, entry.target.parent_path());
    return true;
  }
  const int error = errno;
  sys::RemoveFile(entry.temporary);
  errno = error;
  return !keep;
}

int64_t LengthOf(const OpenEntry& entry) {
  sys::Status info;
  if (sys::StatusOfOpen(entry.fd, info) != 0)
    throw base::RunError("Device I/O error", entry.dosName);
  return info.size;
}

}  // namespace

struct DosFileSystem::State : Layer {};

DosFileSystem::DosFileSystem() : state_(std::make_unique<State>()) {
  std::error_code error;
  const fs::path cwd = fs::current_path(error);
  if (!error) state_->letterlessRoot = sys::RootOf(cwd);
}

DosFileSystem::~DosFileSystem() {
  for (auto& entry : state_->files) {
    if (entry) CloseEntry(*state_, *entry, false);
  }
}

DosFile DosFileSystem::Open(std::string_view dosName, const OpenWay& way, int16_t number) {
  const std::string subject(dosName);
  Layer& layer = *state_;
  if (number < 1 || number > kHighestFileNumber) {
    throw base::RunError("Bad file name or number", subject);
  }
  if (layer.files[number]) throw base::RunError("File already open", subject);
  int32_t recordLength = 0;
  if (way.mode == OpenMode::Random) {
    // Only the low 16 bits count, as a signed record length.
    recordLength = static_cast<int16_t>(static_cast<uint16_t>(way.recordLength & 0xFFFF));
    if (recordLength <= 0) throw base::RunError("Illegal function call", subject);
  }
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  const fs::path path = Resolve(layer, dosName).Path();

  auto entry = std::make_unique<OpenEntry>();
  entry->mode = way.mode;
  entry->dosName = subject;
  entry->dosDirectory = DosDirectoryOf(layer, dosName);
  entry->path = path;
  entry->recordLength = recordLength;

  if (way.mode == OpenMode::Output || way.mode == OpenMode::Append) {
    sys::Status info;
    if (sys::StatusOf(path, info) == 0 && HeldOpen(layer, info)) {
      throw base::RunError("File already open", subject);
    }
  }
  // A FIFO, device or socket under a file's name is never opened: opening alone can wait for a
  // writer or act on a device.
  sys::Status found;
  const bool present = sys::LinkStatusOf(path, found) == 0;
  sys::Status target;
  if (present && sys::StatusOf(path, target) == 0 && target.kind != sys::Kind::Regular &&
      target.kind != sys::Kind::Directory) {
    throw base::RunError("Path/File access error", subject);
  }

  int fd = -1;
  switch (way.mode) {
    case OpenMode::Input:
      entry->access = Access::Read;
      fd = sys::Open(path, sys::kReadOnly);
      if (fd < 0 && errno == ENOENT) FailMissing(*state_, path, subject);
      break;
    case OpenMode::Output:
      entry->access = Access::Write;
      fd = way.inPlace ? OpenInPlace(path, present, found, subject)
                       : OpenReplacing(*entry, path, present, found, subject);
      break;
    case OpenMode::Append:
      entry->access = Access::ReadWrite;
      fd = OpenWriting(path, present, sys::kReadWrite);
      if (fd < 0 && AccessRefused(errno)) {
        // A file we may only write: append at its end, without looking for a mark.
        entry->access = Access::Write;
        fd = OpenWriting(path, present, sys::kWriteOnly);
      }
      break;
    case OpenMode::Binary:
    case OpenMode::Random: {
      static constexpr unsigned kFlags[] = {sys::kReadOnly, sys::kWriteOnly, sys::kReadWrite};
      entry->access = way.access;
      fd = OpenWriting(path, present, kFlags[static_cast<int>(way.access)]);
      if (fd < 0 && errno == sys::kTooManyLinks && way.access == Access::ReadWrite) {
        // A link: never opened for writing through it. Nothing is written through these opens,
        // so the file it leads to is read.
        entry->access = Access::Read;
        fd = sys::Open(path, sys::kReadOnly);
        if (fd < 0 && errno == ENOENT) FailMissing(*state_, path, subject);
      }
      if (fd < 0 && way.access == Access::ReadWrite && way.fallBack && AccessRefused(errno)) {
        entry->access = Access::Write;
        fd = OpenWriting(path, present, sys::kWriteOnly);
        if (fd < 0 && AccessRefused(errno)) {
          entry->access = Access::Read;
          fd = OpenWriting(path, present, sys::kReadOnly);
        }
      }
      break;
    }
  }
  if (fd < 0 && errno == sys::kTooManyLinks)
    throw base::RunError("Path/File access error", subject);
  if (fd < 0 && errno == ENOENT && present) FailMissing(layer, path, subject);  // a link to nothing
  if (!present && fd >= 0) ForgetListing(layer, path.parent_path());
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      throw base::RunError(OpenErrorText(error), subject, MissingDetail(*state_, path, subject));
    }
    FileAccess access = FileAccess::ReadingOrWriting;
    if (entry->access == Access::Read) access = FileAccess::Reading;
    if (entry->access == Access::Write) access = FileAccess::Writing;
    sys::Status info;
    if (way.mode != OpenMode::Input && sys::StatusOf(path, info) != 0 && errno == ENOENT) {
      access = FileAccess::Creating;
    }
    FailAccess(OpenErrorText(error), access, *entry, error);
  }
  entry->fd = fd;

  sys::Status info;
  if (sys::StatusOfOpen(fd, info) != 0 || info.kind == sys::Kind::Directory) {
    sys::Close(fd);
    throw base::RunError("Path/File access error", subject);
  }
  entry->identity = info;

  try {
    if (way.mode == OpenMode::Input) entry->reader = std::make_unique<LineReader>(fd);
    if (way.mode == OpenMode::Append) {
      FindAppendPoint(*entry, info.size, entry->access == Access::ReadWrite);
    }
  } catch (...) {
    sys::Close(fd);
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
  throw base::RunError("Too many files");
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
  if (layer == nullptr) throw base::RunError("Bad file name or number", NumberSubject(number));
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
      } catch (const base::RunError& error) {
        throw base::RunError(error.failure(), entry.dosName);
      } catch (const std::bad_alloc&) {
        throw base::RunError("Out of memory", entry.dosName);  // a line longer than memory holds
      }
    case OpenMode::Binary:
    case OpenMode::Random:
      return entry.readEnd >= LengthOf(entry);
    default:
      throw base::RunError("Bad file mode", entry.dosName);
  }
}

std::string_view DosFile::ReadLine() {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Input) throw base::RunError("Bad file mode", entry.dosName);
  std::string_view line;
  bool got;
  try {
    got = entry.reader->Next(line);
  } catch (const base::RunError& error) {
    throw base::RunError(error.failure(), entry.dosName);
  } catch (const std::bad_alloc&) {
    throw base::RunError("Out of memory", entry.dosName);  // a line longer than memory holds
  }
  if (!got) throw base::RunError("Input past end of file", entry.dosName);
  return line;
}

LineReader& DosFile::TextInput() {
  OpenEntry& entry = TRESK_ENTRY();
  if (entry.mode != OpenMode::Input) throw base::RunError("Bad file mode", entry.dosName);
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
    throw base::RunError("Bad file mode", entry.dosName);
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
    throw base::RunError("Bad file mode", entry.dosName);
  }
  if (position < 0) throw base::RunError("Bad record number", entry.dosName);
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    const int64_t got = sys::ReadAt(entry.fd, bytes.data() + have, count - have,
                                    position + static_cast<int64_t>(have));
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
  if (entry.mode != OpenMode::Random) throw base::RunError("Bad file mode", entry.dosName);
  if (recordNumber < 1) throw base::RunError("Bad record number", entry.dosName);
  return ReadBytes(int64_t{recordNumber - 1} * entry.recordLength,
                   static_cast<std::size_t>(entry.recordLength));
}

#undef TRESK_ENTRY

void DosFileSystem::Delete(std::string_view dosName) {
  const std::string subject(dosName);
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  const fs::path path = Resolve(*state_, dosName).Path();
  sys::Status info;
  if (sys::LinkStatusOf(path, info) != 0) {
    if (errno == ENOENT) FailMissing(*state_, path, subject);
    throw base::RunError(OpenErrorText(errno), subject,
                         FileAccessDetail(FileAccess::Deleting, subject,
                                          DosDirectoryOf(*state_, subject), path, errno));
  }
  if (info.kind == sys::Kind::Directory) throw base::RunError("Path/File access error", subject);
  if (HeldOpen(*state_, info)) throw base::RunError("File already open", subject);
  if (sys::RemoveFile(path) != 0) {
    if (errno == ENOENT) FailMissing(*state_, path, subject);
    throw base::RunError(OpenErrorText(errno), subject,
                         FileAccessDetail(FileAccess::Deleting, subject,
                                          DosDirectoryOf(*state_, subject), path, errno));
  }
  ForgetListing(*state_, path.parent_path());
}

bool DosFileSystem::IsPresent(std::string_view dosName) {
  const std::string subject(dosName);
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  const fs::path path = Resolve(*state_, dosName).Path();
  sys::Status info;
  if (sys::StatusOf(path, info) == 0) return true;
  if (errno == ENOENT) {
    if (!IsDirectory(path.parent_path())) {
      throw base::RunError("Path not found", subject, MissingDetail(*state_, path, subject));
    }
    return false;
  }
  throw base::RunError(OpenErrorText(errno), subject,
                       FileAccessDetail(FileAccess::Reading, subject,
                                        DosDirectoryOf(*state_, subject), path, errno));
}

base::RunError DosFileSystem::DirectoryNotFound(std::string_view dosPath) {
  const std::string subject(dosPath);
  fs::path path;
  try {
    path = Resolve(*state_, dosPath).Path();
  } catch (const base::RunError& error) {
    return base::RunError("Path not found", subject, error.detail());
  }
  fs::path existing = path;
  while (existing.has_relative_path() && !IsDirectory(existing)) existing = existing.parent_path();
  return base::RunError("Path not found", subject, MissingDirectoryDetail(subject, path, existing));
}

FileKind DosFileSystem::KindOf(std::string_view dosName) {
  if (!IsPresent(dosName)) return FileKind::Missing;
  sys::Status info;
  if (sys::StatusOf(Resolve(*state_, dosName).Path(), info) != 0) return FileKind::Missing;
  if (info.kind == sys::Kind::Regular) return FileKind::File;
  if (info.kind == sys::Kind::Directory) return FileKind::Directory;
  if (info.kind == sys::Kind::Fifo) return FileKind::Fifo;
  if (info.kind == sys::Kind::Socket) return FileKind::Socket;
  return FileKind::Device;
}

bool DosFileSystem::IsFreeForNewFile(std::string_view dosName) {
  sys::Status info;
  if (sys::LinkStatusOf(ResolvePath(dosName), info) != 0) return errno == ENOENT;
  return info.kind == sys::Kind::Regular && info.size == 0 && info.links == 1;
}

void DosFileSystem::NoteNamesChanged(const fs::path& directory) {
  ForgetListing(*state_, directory);
}

std::size_t DosFileSystem::DirectoryReads() const {
  return state_->directoryReads;
}

bool DosFileSystem::ChangeDrive(char letter) {
  letter = base::FoldCase(letter);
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
  } catch (const base::RunError&) {
    return false;
  }
  if (!r.complete || !IsDirectory(r.Path())) return false;
  state_->directories[r.drive] = std::move(r.parts);
  return true;
}

bool DosFileSystem::ChangeToNativeDirectory(const fs::path& directory) {
  if (!directory.has_root_name()) return ChangeDirectory(sys::PathText(directory));
  std::error_code error;
  const fs::path full = fs::absolute(directory, error);
  if (error || !IsDirectory(full)) return false;
  state_->letterlessRoot = sys::RootOf(full);
  state_->directories[0] = sys::NamesBelowRoot(full);
  state_->currentDrive = 0;
  return true;
}

std::string DosFileSystem::CurrentDirectoryText() {
  return CurrentDirectoryIn(*state_);
}

void DosFileSystem::MapDrive(char letter, const fs::path& root) {
  state_->mapped[base::FoldCase(letter)] = fs::absolute(root);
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
      const std::vector<std::string> full = sys::NamesBelowRoot(here);
      if (std::find(own.begin(), own.end(), "..") == own.end() && own.size() <= full.size() &&
          std::equal(own.begin(), own.end(), full.end() - static_cast<std::ptrdiff_t>(own.size()),
                     SameNameIgnoringCase)) {
        const std::size_t keep = full.size() - own.size();
        fs::path root = sys::RootOf(here);
        for (std::size_t i = 0; i < keep; ++i) root /= sys::NativeName(full[i]);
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
    } catch (const base::RunError&) {
      return;
    }
    sys::Status a, b;
    if (r.complete && sys::StatusOf(r.Path(), a) == 0 && sys::StatusOf(here, b) == 0 &&
        sys::SameFile(a, b)) {
      layer.currentDrive = letter;
      layer.directories[letter] = r.parts;
    }
    return;
  }

  std::vector<std::string> own = SplitComponents(mainDir.substr(2));
  std::erase(own, std::string("."));
  if (std::find(own.begin(), own.end(), "..") != own.end()) return;
  const std::vector<std::string> full = sys::NamesBelowRoot(here);
  if (own.size() > full.size()) return;
  const std::size_t keep = full.size() - own.size();
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (!SameNameIgnoringCase(full[keep + i], own[i])) return;
  }
  fs::path root = sys::RootOf(here);
  for (std::size_t i = 0; i < keep; ++i) root /= sys::NativeName(full[i]);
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
