#include "platform/drive_inference.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "platform/dos_names.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

// How many of the leading names of `full` remain once `own` is taken off its end; nothing when
// own's names (a DOS path's components, any letter case) are not full's last ones.
std::optional<std::size_t> KeptAboveOwn(const std::vector<std::string>& full,
                                        std::vector<std::string> own) {
  std::erase(own, std::string("."));
  if (std::find(own.begin(), own.end(), "..") != own.end()) return std::nullopt;
  if (own.size() > full.size()) return std::nullopt;
  const std::size_t keep = full.size() - own.size();
  if (!std::equal(own.begin(), own.end(), full.begin() + static_cast<std::ptrdiff_t>(keep),
                  SameNameIgnoringCase)) {
    return std::nullopt;
  }
  return keep;
}

fs::path RootKeeping(const fs::path& here, const std::vector<std::string>& full, std::size_t keep) {
  fs::path root = sys::RootOf(here);
  for (std::size_t i = 0; i < keep; ++i) root /= sys::NativeName(full[i]);
  return root;
}

}  // namespace

void InferDriveOfMainDir(DosPaths& paths, std::string_view mainDir) {
  while (!mainDir.empty() && mainDir.back() == ' ') mainDir.remove_suffix(1);
  const char letter = DriveLetterOf(mainDir);
  const fs::path here = paths.CurrentNativeDirectory();
  if (paths.currentDrive() == 0) {
    // From here on a name without a drive letter never reaches above the directory the run
    // stands in (or, for a main directory such as \ODAX, above the root it implies): a blank
    // or letterless path of the host must not lead to the machine's own root.
    paths.RootLetterlessDrive(here, {});
    if (letter == 0 && !mainDir.empty() && IsDosSeparator(mainDir.front())) {
      const std::vector<std::string> full = sys::NamesBelowRoot(here);
      if (std::optional<std::size_t> keep = KeptAboveOwn(full, SplitDosComponents(mainDir))) {
        paths.RootLetterlessDrive(
            RootKeeping(here, full, *keep),
            std::vector<std::string>(full.begin() + static_cast<std::ptrdiff_t>(*keep),
                                     full.end()));
      }
    }
  }
  if (letter == 0) return;

  if (paths.DriveRoot(letter)) {
    // Mapped already (by the environment, say): when the main directory is where the run
    // stands, make it the current directory so that the drive letter shows.
    ResolvedDosName r;
    try {
      r = paths.Resolve(mainDir);
    } catch (const base::RunError&) {
      return;
    }
    sys::Status a, b;
    if (r.complete && sys::StatusOf(r.Path(), a) == 0 && sys::StatusOf(here, b) == 0 &&
        sys::SameFile(a, b)) {
      paths.StandOn(letter, r.parts);
    }
    return;
  }

  const std::vector<std::string> full = sys::NamesBelowRoot(here);
  const std::optional<std::size_t> keep = KeptAboveOwn(full, SplitDosComponents(mainDir.substr(2)));
  if (!keep) return;
  paths.MapDrive(letter, RootKeeping(here, full, *keep));
  paths.StandOn(letter, std::vector<std::string>(full.begin() + static_cast<std::ptrdiff_t>(*keep),
                                                 full.end()));
}

}  // namespace tresk::platform
