/*
 * Joins path resolution and the table of open files behind one object. A DOS name is first
 * resolved to a native path, and the system is then asked about that path; errors go back under
 * the name the caller gave. Opening is left to the table, and the returned handle points into it.
 * Deletion also drops the cached listing of the directory, while changes made elsewhere must be
 * announced through NoteNamesChanged.
 */
#include "platform/dos_files.h"

#include <cerrno>

#include "base/run_error.h"
#include "platform/dos_file_errors.h"
#include "platform/dos_paths.h"
#include "platform/drive_inference.h"
#include "platform/file_failure_detail.h"
#include "platform/open_table.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

struct DosFileSystem::State {
  DosPaths paths;
  OpenTable table{paths};  // after paths: it resolves through them, and closes first
};

DosFileSystem::DosFileSystem() : state_(std::make_unique<State>()) {}

DosFileSystem::~DosFileSystem() = default;

DosFile DosFileSystem::Open(std::string_view dosName, const OpenWay& way, int16_t number) {
  fs::path path = state_->table.Open(dosName, way, number);
  // The handle keeps a raw pointer to the table, so this object must outlive every open handle it
  // gave out.
  return DosFile(&state_->table, number, std::move(path));
}

bool DosFileSystem::IsOpen(int16_t number) const {
  return state_->table.IsOpen(number);
}

int16_t DosFileSystem::FreeNumber() const {
  return state_->table.FreeNumber();
}

void DosFileSystem::Delete(std::string_view dosName) {
  DosPaths& paths = state_->paths;
  const std::string subject(dosName);
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  const fs::path path = paths.Resolve(dosName).Path();
  // The file could not be looked at, or not removed.
  const auto fail = [&](int error) {
    // ENOENT is split into a missing file or a missing directory; the other errors go through the
    // general texts.
    if (error == ENOENT) FailMissing(paths, path, subject);
    throw base::RunError(OpenErrorText(error), subject,
                         FileAccessDetail(FileAccess::Deleting, subject,
                                          paths.DosDirectoryOf(subject), path, error));
  };
  sys::Status info;
  // Looks at the name itself and not at what a link leads to, because it is the name that gets
  // removed.
  if (sys::LinkStatusOf(path, info) != 0) fail(errno);
  if (info.kind == sys::Kind::Directory) throw base::RunError("Path/File access error", subject);
  // Compares the file found and not its spelling, so the check must come after the status call
  // that fills info and before the removal.
  if (state_->table.HeldOpen(info)) throw base::RunError("File already open", subject);
  if (sys::RemoveFile(path) != 0) fail(errno);
  // Without this a later lookup would still find the deleted name in the cached listing.
  paths.listings().Forget(path.parent_path());
}

bool DosFileSystem::IsPresent(std::string_view dosName) {
  DosPaths& paths = state_->paths;
  const std::string subject(dosName);
  if (dosName.empty()) throw base::RunError("Bad file name", subject);
  const fs::path path = paths.Resolve(dosName).Path();
  sys::Status info;
  if (sys::StatusOf(path, info) == 0) return true;
  if (errno == ENOENT) {
    // ENOENT alone does not say which part is missing; only a missing file in an existing
    // directory is an ordinary "no".
    if (!IsDirectory(path.parent_path())) {
      throw base::RunError("Path not found", subject, MissingDetail(paths, path, subject));
    }
    return false;
  }
  throw base::RunError(
      OpenErrorText(errno), subject,
      FileAccessDetail(FileAccess::Reading, subject, paths.DosDirectoryOf(subject), path, errno));
}

// Returns the failure instead of throwing it, so the caller decides when to raise it. If resolving
// the path fails, that more exact error is returned in its place.
base::RunError DosFileSystem::DirectoryNotFound(std::string_view dosPath) {
  const std::string subject(dosPath);
  fs::path path;
  try {
    path = state_->paths.Resolve(dosPath).Path();
  } catch (const base::RunError& error) {
    return error;  // an unmapped drive, a directory on the way that cannot be listed
  }
  fs::path existing = path;
  while (existing.has_relative_path() && !IsDirectory(existing)) existing = existing.parent_path();
  return base::RunError("Path not found", subject, MissingDirectoryDetail(subject, path, existing));
}

FileKind DosFileSystem::KindOf(std::string_view dosName) {
  // This call also raises the errors for a missing directory or a refused look, so the second
  // status below only has to sort the kinds.
  if (!IsPresent(dosName)) return FileKind::Missing;
  sys::Status info;
  // The file may vanish between the two looks; it then counts as missing.
  if (sys::StatusOf(state_->paths.Resolve(dosName).Path(), info) != 0) return FileKind::Missing;
  if (info.kind == sys::Kind::Regular) return FileKind::File;
  if (info.kind == sys::Kind::Directory) return FileKind::Directory;
  if (info.kind == sys::Kind::Fifo) return FileKind::Fifo;
  if (info.kind == sys::Kind::Socket) return FileKind::Socket;
  return FileKind::Device;
}

bool DosFileSystem::IsFreeForNewFile(std::string_view dosName) {
  sys::Status info;
  // Only a name that is surely absent counts as free; a refusal or other error gives false.
  if (sys::LinkStatusOf(ResolvePath(dosName), info) != 0) return errno == ENOENT;
  // A link fails the regular-file test even when its target is absent, and a second hard link
  // rules the file out because writing in place would change it under its other name too.
  return info.kind == sys::Kind::Regular && info.size == 0 && info.links == 1;
}

void DosFileSystem::NoteNamesChanged(const fs::path& directory) {
  state_->paths.listings().Forget(directory);
}

std::size_t DosFileSystem::DirectoryReads() const {
  return state_->paths.listings().reads();
}

bool DosFileSystem::ChangeDrive(char letter) {
  return state_->paths.ChangeDrive(letter);
}

bool DosFileSystem::ChangeDirectory(std::string_view dosPath) {
  return state_->paths.ChangeDirectory(dosPath);
}

bool DosFileSystem::ChangeToNativeDirectory(const fs::path& directory) {
  return state_->paths.ChangeToNativeDirectory(directory);
}

std::string DosFileSystem::CurrentDirectoryText() {
  return state_->paths.CurrentDirectoryText();
}

void DosFileSystem::MapDrive(char letter, const fs::path& root) {
  state_->paths.MapDrive(letter, root);
}

void DosFileSystem::MapDriveOfMainDir(std::string_view mainDir) {
  InferDriveOfMainDir(state_->paths, mainDir);
}

std::optional<fs::path> DosFileSystem::DriveRoot(char letter) const {
  return state_->paths.DriveRoot(letter);
}

fs::path DosFileSystem::ResolvePath(std::string_view dosName) {
  return state_->paths.Resolve(dosName).Path();
}

}  // namespace tresk::platform
