#include "platform/open_table.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_file_errors.h"
#include "platform/temporaries.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMarkWindow = 128;  // Append looks for an end-of-text mark this far back

// Where Append writes: at the first end-of-text mark in the last 128 bytes, else at the end.
void FindAppendPoint(OpenEntry& entry, int64_t size, bool canRead) {
  entry.writeAt = size;
  if (!canRead || size == 0) return;
  const int64_t start = std::max<int64_t>(0, size - kMarkWindow);
  char tail[kMarkWindow];
  const int64_t got =
      sys::ReadAt(entry.fd.get(), tail, static_cast<std::size_t>(size - start), start);
  if (got < 0) FailAccess("Device I/O error", FileAccess::Reading, entry, errno);
  const char* const begin = tail;
  const char* const end = tail + got;
  const char* mark = std::find(begin, end, base::kEndOfText);
  if (mark != end) {
    entry.writeAt = start + (mark - begin);
    entry.cutAt = entry.writeAt;
  }
}

// Opens a file for a mode that may write, creating it when it is missing. A new file is made
// afresh (an exclusive create, so nothing at the name is followed); an existing one is opened
// without following a link at its name when the opening may write (ELOOP).
OwnedDescriptor OpenWriting(const fs::path& path, bool present, unsigned access) {
  if (!present) {
    OwnedDescriptor fd(sys::Open(path, access | sys::kCreate | sys::kExclusive | sys::kNoFollow));
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  return OwnedDescriptor(
      sys::Open(path, access == sys::kReadOnly ? access : access | sys::kNoFollow));
}

// Output written under its own name as it goes: into a new file, or into an empty plain file
// that has no other name (a link, a file holding data or one reached by a second name is
// "File already exists").
OwnedDescriptor OpenInPlace(const fs::path& path, bool present, const sys::Status& found,
                            const std::string& subject) {
  if (!present) {
    OwnedDescriptor fd(
        sys::Open(path, sys::kWriteOnly | sys::kCreate | sys::kExclusive | sys::kNoFollow));
    if (fd.IsOpen() || errno != EEXIST) return fd;
    throw base::RunError("File already exists", subject);
  }
  if (found.kind != sys::Kind::Regular || found.size != 0 || found.links != 1) {
    throw base::RunError("File already exists", subject);
  }
  OwnedDescriptor fd(sys::Open(path, sys::kWriteOnly | sys::kNoFollow));
  sys::Status opened;
  if (fd.IsOpen() &&
      (sys::StatusOfOpen(fd.get(), opened) != 0 || opened.size != 0 || opened.links != 1)) {
    throw base::RunError("File already exists", subject);
  }
  return fd;
}

// Output that replaces its file whole: written to a temporary beside it, which Finish renames
// over the name. An older plain file there passes its permissions on.
OwnedDescriptor OpenReplacing(OpenEntry& entry, const fs::path& path, bool present,
                              const sys::Status& found, const std::string& subject) {
  if (present && found.kind == sys::Kind::Directory) {
    throw base::RunError("Path/File access error", subject);
  }
  // A file the host's tools could not overwrite is not replaced either.
  if (present && found.kind == sys::Kind::Regular && sys::MayWrite(path) != 0 &&
      AccessRefused(errno)) {
    throw base::RunError("Path/File access error", subject);
  }
  OwnedDescriptor fd(CreateTemporaryBeside(path, entry.temporary));
  if (!fd.IsOpen()) return fd;
  if (present && found.kind == sys::Kind::Regular) sys::SetPermissions(fd.get(), found);
  entry.target = path;
  return fd;
}

}  // namespace

void FailAccess(const char* failure, FileAccess access, const OpenEntry& entry, int error) {
  throw base::RunError(
      failure, entry.dosName,
      FileAccessDetail(access, entry.dosName, entry.dosDirectory, entry.path, error));
}

OpenTable::~OpenTable() {
  for (auto& entry : files_) {
    if (entry) Finish(*entry, false);
  }
}

fs::path OpenTable::Open(std::string_view dosName, const OpenWay& way, int16_t number) {
  const std::string subject(dosName);
  if (number < 1 || number > kHighestFileNumber) {
    throw base::RunError("Bad file name or number", subject);
  }
  if (Slot(number)) throw base::RunError("File already open", subject);
  int32_t recordLength = 0;
  if (way.mode == OpenMode::Random) {
    // Only the low 16 bits count, as a signed record length.
    recordLength = static_cast<int16_t>(static_cast<uint16_t>(way.recordLength & 0xFFFF));
    if (recordLength <= 0) throw base::RunError("Illegal function call", subject);
  }
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  fs::path path = paths_.Resolve(dosName).Path();

  auto entry = std::make_unique<OpenEntry>();
  entry->mode = way.mode;
  entry->dosName = subject;
  entry->dosDirectory = paths_.DosDirectoryOf(dosName);
  entry->path = path;
  entry->recordLength = recordLength;

  if (way.mode == OpenMode::Output || way.mode == OpenMode::Append) {
    sys::Status info;
    if (sys::StatusOf(path, info) == 0 && HeldOpen(info)) {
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

  OwnedDescriptor fd;
  switch (way.mode) {
    case OpenMode::Input:
      entry->access = Access::Read;
      fd = OwnedDescriptor(sys::Open(path, sys::kReadOnly));
      if (!fd.IsOpen() && errno == ENOENT) FailMissing(paths_, path, subject);
      break;
    case OpenMode::Output:
      entry->access = Access::Write;
      fd = way.inPlace ? OpenInPlace(path, present, found, subject)
                       : OpenReplacing(*entry, path, present, found, subject);
      break;
    case OpenMode::Append:
      entry->access = Access::ReadWrite;
      fd = OpenWriting(path, present, sys::kReadWrite);
      if (!fd.IsOpen() && AccessRefused(errno)) {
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
      if (!fd.IsOpen() && errno == sys::kTooManyLinks && way.access == Access::ReadWrite) {
        // A link: never opened for writing through it. Nothing is written through these opens,
        // so the file it leads to is read.
        entry->access = Access::Read;
        fd = OwnedDescriptor(sys::Open(path, sys::kReadOnly));
        if (!fd.IsOpen() && errno == ENOENT) FailMissing(paths_, path, subject);
      }
      if (!fd.IsOpen() && way.access == Access::ReadWrite && way.fallBack && AccessRefused(errno)) {
        entry->access = Access::Write;
        fd = OpenWriting(path, present, sys::kWriteOnly);
        if (!fd.IsOpen() && AccessRefused(errno)) {
          entry->access = Access::Read;
          fd = OpenWriting(path, present, sys::kReadOnly);
        }
      }
      break;
    }
  }
  if (!fd.IsOpen() && errno == sys::kTooManyLinks) {
    throw base::RunError("Path/File access error", subject);
  }
  if (!fd.IsOpen() && errno == ENOENT && present) {
    FailMissing(paths_, path, subject);  // a link to nothing
  }
  if (!present && fd.IsOpen()) paths_.listings().Forget(path.parent_path());
  if (!fd.IsOpen()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      throw base::RunError(OpenErrorText(error), subject, MissingDetail(paths_, path, subject));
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

  sys::Status info;
  if (sys::StatusOfOpen(fd.get(), info) != 0 || info.kind == sys::Kind::Directory) {
    throw base::RunError("Path/File access error", subject);
  }
  entry->identity = info;
  entry->fd = std::move(fd);
  if (way.mode == OpenMode::Input) entry->reader = std::make_unique<LineReader>(entry->fd.get());
  if (way.mode == OpenMode::Append) {
    FindAppendPoint(*entry, info.size, entry->access == Access::ReadWrite);
  }
  Slot(number) = std::move(entry);
  return path;
}

OpenEntry& OpenTable::EntryOf(int16_t number) const {
  if (number < 1 || number > kHighestFileNumber || !Slot(number)) {
    throw base::RunError("Bad file name or number", NumberSubject(number));
  }
  return *Slot(number);
}

bool OpenTable::IsOpen(int16_t number) const {
  return number >= 1 && number <= kHighestFileNumber && Slot(number) != nullptr;
}

int16_t OpenTable::FreeNumber() const {
  for (int16_t number = 1; number <= kHighestFileNumber; ++number) {
    if (!Slot(number)) return number;
  }
  throw base::RunError("Too many files");
}

bool OpenTable::HeldOpen(const sys::Status& file) const {
  for (const auto& entry : files_) {
    if (entry && sys::SameFile(entry->identity, file)) return true;
  }
  return false;
}

std::unique_ptr<OpenEntry> OpenTable::Take(int16_t number) {
  if (number < 1 || number > kHighestFileNumber) return nullptr;
  return std::move(Slot(number));
}

bool OpenTable::Finish(OpenEntry& entry, bool keep) {
  const bool closed = entry.fd.Close();
  if (entry.temporary.empty()) return closed;
  if (closed && keep && sys::ReplaceByRename(entry.temporary, entry.target) == 0) {
    paths_.listings().Forget(entry.target.parent_path());
    return true;
  }
  const int error = errno;
  sys::RemoveFile(entry.temporary);
  errno = error;
  return !keep;
}

}  // namespace tresk::platform
