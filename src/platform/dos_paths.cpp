/*
 * Turns DOS names into native paths. Resolve takes off the drive and hands the components to
 * ResolveComponents, which starts at the drive's root or current directory and looks them up on
 * disk through FindEntry. ChangeDirectory runs the same lookup and stores the parts in
 * directories_ only when the whole name was found and is a directory. Drive 0 stands for no
 * letter; a letter must be in upper case before it serves as a key.
 */
#include "platform/dos_paths.h"

#include <system_error>
#include <utility>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_names.h"
#include "platform/file_failure_detail.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

fs::path Join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path path = root;
  for (const std::string& part : parts) path /= sys::NativeName(part);
  return path;
}

}  // namespace

fs::path ResolvedDosName::Path() const {
  return Join(root, parts);
}

bool IsDirectory(const fs::path& path) {
  sys::Status info;
  return sys::StatusOf(path, info) == 0 && info.kind == sys::Kind::Directory;
}

DosPaths::DosPaths() {
  // A working directory that cannot be read does not throw here: letterlessRoot_ then keeps its
  // "/".
  std::error_code error;
  const fs::path cwd = fs::current_path(error);
  if (!error) letterlessRoot_ = sys::RootOf(cwd);
}

std::optional<fs::path> DosPaths::DriveRoot(char letter) const {
  // Folded before use, so c and C read the same variable and find the key MapDrive stored.
  letter = base::FoldCase(letter);
  const std::string variable = std::string("TRESK_DRIVE_") + letter;
  if (std::optional<fs::path> value = sys::PathFromEnvironment(variable.c_str())) {
    return fs::absolute(*value);
  }
  if (auto it = mapped_.find(letter); it != mapped_.end()) return it->second;
  return std::nullopt;
}

std::optional<fs::path> DosPaths::RootOf(char drive) const {
  if (drive == 0) return letterlessRoot_;
  return DriveRoot(drive);
}

std::vector<std::string> DosPaths::CurrentParts(char drive) const {
  if (auto it = directories_.find(drive); it != directories_.end()) return it->second;
  // A lettered drive with no entry stands at its root; only drive 0 falls back to the process's
  // working directory.
  if (drive != 0) return {};
  std::error_code error;
  const fs::path cwd = fs::current_path(error);
  if (error) throw base::RunError("Path not found", ".");
  return sys::NamesBelowRoot(cwd);
}

fs::path DosPaths::CurrentNativeDirectory() const {
  // The dereference needs the current drive to have a root, so a letter given to StandOn must be
  // mapped.
  return Join(*RootOf(currentDrive_), CurrentParts(currentDrive_));
}

std::optional<std::string> DosPaths::FindEntry(const fs::path& dir, const std::string& component,
                                               const std::string& subject) {
  sys::Status info;
  const fs::path path = dir / sys::NativeName(component);
  // The exact spelling is tried first, so a directory is listed only where letter case matters and
  // that try failed.
  if (sys::LinkStatusOf(path, info) == 0) {
    // Found in some spelling: the one on disk, as a listing would give it.
    return sys::kNamesIgnoreCase ? sys::StoredName(path) : component;
  }
  if (sys::kNamesIgnoreCase) return std::nullopt;  // the system found no spelling of it
  return listings_.FindIgnoringCase(dir, component, subject);
}

ResolvedDosName DosPaths::Resolve(std::string_view dosName) {
  if (dosName.find('\0') != std::string_view::npos) {
    // Shown with the NUL spelt out, so the message does not end where the NUL stands.
    std::string shown;
    for (char c : dosName) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw base::RunError("Bad file name", shown);
  }
  std::string_view rest = dosName;
  char drive = DriveLetterOf(dosName);
  if (drive != 0) {
    rest.remove_prefix(2);
  } else {
    drive = currentDrive_;
  }
  // Tested once the drive is off: C:\NET.0 starts at the root, C:NET.0 in the current directory of
  // C.
  const bool fromRoot = !rest.empty() && IsDosSeparator(rest.front());
  return ResolveComponents(drive, fromRoot, SplitDosComponents(rest), std::string(dosName));
}

ResolvedDosName DosPaths::ResolveComponents(char drive, bool fromRoot,
                                            std::vector<std::string> components,
                                            const std::string& subject) {
  ResolvedDosName r;
  r.drive = drive;
  const std::optional<fs::path> root = RootOf(r.drive);
  if (!root) throw base::RunError("Path not found", subject, UnmappedDriveDetail(r.drive));
  r.root = *root;
  if (!fromRoot) r.parts = CurrentParts(r.drive);
  // Index in parts of the first name not found, npos while none is missing. Names after it are not
  // looked up, as nothing can lie below a missing directory.
  std::size_t firstMissing = std::string::npos;
  for (std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      // The root has no parent: ".." there stays at the root, as DOS does.
      if (!r.parts.empty()) r.parts.pop_back();
      // Stepping back out of the missing part turns the lookup on again. For ODAX\NEW\..\DATA from
      // the root with no NEW, firstMissing is 1; ".." leaves one part, 1 <= 1 resets it, and DATA
      // is looked up in ODAX.
      if (r.parts.size() <= firstMissing) firstMissing = std::string::npos;
      continue;
    }
    if (firstMissing == std::string::npos) {
      if (std::optional<std::string> found = FindEntry(r.Path(), component, subject)) {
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

std::string DosPaths::CurrentDirectoryText() const {
  const char drive = currentDrive_;
  const std::vector<std::string> parts = CurrentParts(drive);
  if (drive == 0) return sys::PathText(Join(*RootOf(0), parts));
  std::string text = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += parts[i];
  }
  return text;
}

std::string DosPaths::DosDirectoryOf(std::string_view dosName) const {
  const std::size_t separator = dosName.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    return DriveLetterOf(dosName) != 0 ? std::string(dosName.substr(0, 2)) : CurrentDirectoryText();
  }
  std::string directory(dosName.substr(0, separator));
  // A root keeps its separator: C:\NET.0 gives C:\, because C: alone would mean the drive's
  // current directory.
  if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) directory += '\\';
  return directory;
}

bool DosPaths::ChangeDrive(char letter) {
  letter = base::FoldCase(letter);
  if (letter < 'A' || letter > 'Z') return false;
  const std::optional<fs::path> root = DriveRoot(letter);
  if (!root || !IsDirectory(*root)) return false;
  currentDrive_ = letter;
  return true;
}

bool DosPaths::ChangeDirectory(std::string_view dosPath) {
  ResolvedDosName r;
  try {
    r = Resolve(dosPath);
  } catch (const base::RunError&) {
    return false;
  }
  return TakeAsCurrentDirectory(std::move(r));
}

bool DosPaths::TakeAsCurrentDirectory(ResolvedDosName resolved) {
  // Being complete is not enough: the name found may be a file, and CurrentParts' names were not
  // looked up again.
  if (!resolved.complete || !IsDirectory(resolved.Path())) return false;
  directories_[resolved.drive] = std::move(resolved.parts);
  return true;
}

bool DosPaths::ChangeToNativeDirectory(const fs::path& directory) {
  if (!directory.has_root_name()) {
    // Its names as this system separates them (on Linux a backslash is part of a name), each
    // found in any letter case as a DOS name's are.
    ResolvedDosName r;
    try {
      r = ResolveComponents(currentDrive_, directory.has_root_directory(),
                            sys::NamesBelowRoot(directory), sys::PathText(directory));
    } catch (const base::RunError&) {
      return false;
    }
    return TakeAsCurrentDirectory(std::move(r));
  }
  // A path with a root name of its own moves the run to the letterless drive, rooted anew at that
  // path's root.
  std::error_code error;
  const fs::path full = fs::absolute(directory, error);
  if (error || !IsDirectory(full)) return false;
  RootLetterlessDrive(sys::RootOf(full), sys::NamesBelowRoot(full));
  currentDrive_ = 0;
  return true;
}

void DosPaths::MapDrive(char letter, const fs::path& root) {
  // Made absolute now, so a later change of the process's working directory does not move the
  // drive.
  mapped_[base::FoldCase(letter)] = fs::absolute(root);
}

void DosPaths::StandOn(char drive, std::vector<std::string> parts) {
  currentDrive_ = drive;
  directories_[drive] = std::move(parts);
}

void DosPaths::RootLetterlessDrive(fs::path root, std::vector<std::string> parts) {
  letterlessRoot_ = std::move(root);
  // Stored even when parts is empty: the entry itself stops CurrentParts from following the
  // process's working directory.
  directories_[0] = std::move(parts);
}

}  // namespace tresk::platform
