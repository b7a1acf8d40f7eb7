/*
 * Creates uniquely named temporaries beside a target file and clears away those left by processes
 * that have ended. Creation first sweeps the target's directory, then tries numbered names until
 * an exclusive open succeeds. The sweep parses the same name pattern that creation builds, so the
 * two must change together.
 */
#include "platform/temporaries.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The files this program writes by way of a temporary.
bool WrittenByWayOfTemporary(std::string_view name) {
  // The first test is a prefix match in any letter case, so "netlog.005" counts; the other two
  // need the whole name.
  return base::UpperCase(name.substr(0, 6)) == "NETLOG" || base::UpperCase(name) == "TRESK.TXT" ||
         base::UpperCase(name) == "ZEMLA.NET";
}

// The process number in a temporary's name ".<name>.<pid>-<n>.tmp" of one of the host's files
// or of the file `replaced` (a report mode's output); 0 for any other name.
long TemporaryOwner(std::string_view name, std::string_view replaced) {
  if (name.size() < 9 || name.front() != '.' || name.substr(name.size() - 4) != ".tmp") return 0;
  const std::string_view stem = name.substr(1, name.size() - 5);  // <name>.<pid>-<n>
  // The last dot is the divider because the name may hold dots itself: ".TRESK.TXT.412-3.tmp"
  // gives "TRESK.TXT" and "412-3", hence owner 412.
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view of = stem.substr(0, dot);
  if (!WrittenByWayOfTemporary(of) && (replaced.empty() || of != replaced)) return 0;
  const std::string_view owner = stem.substr(dot + 1);
  const std::size_t dash = owner.find('-');
  // At most nine digits are accepted, so the number fits a 32-bit long and std::stol cannot throw.
  if (dash == std::string_view::npos || dash > 9 || !IsDigits(owner.substr(0, dash)) ||
      !IsDigits(owner.substr(dash + 1))) {
    return 0;
  }
  return std::stol(std::string(owner.substr(0, dash)));
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& directory, std::string_view replaced) {
  std::vector<std::string> names;
  if (sys::ListDirectory(directory, names) != 0) return;
  for (const std::string& name : names) {
    const long owner = TemporaryOwner(name, replaced);
    // This process's own temporaries are spared, since one may still be being written.
    if (owner <= 0 || owner == sys::ThisProcess() || !sys::ProcessIsGone(owner)) continue;
    const fs::path path = directory / sys::NativeName(name);
    sys::Status info;
    // The link itself is examined, not its target, so a link or directory with a matching name
    // stays.
    if (sys::LinkStatusOf(path, info) == 0 && info.kind == sys::Kind::Regular) {
      sys::RemoveFile(path);
    }
  }
}

fs::path DirectoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

OwnedDescriptor CreateTemporaryBeside(const fs::path& target, fs::path& temporary) {
  static unsigned counter = 0;
  const fs::path directory = DirectoryOf(target);
  RemoveStaleTemporaries(directory, sys::HostName(target.filename()));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = ".";
    name += sys::HostName(target.filename());
    name += '.';
    name += std::to_string(sys::ThisProcess());
    name += '-';
    name += std::to_string(++counter);
    name += ".tmp";
    temporary = directory / sys::NativeName(name);
    OwnedDescriptor fd(
        sys::Open(temporary, sys::kWriteOnly | sys::kCreate | sys::kExclusive | sys::kNoFollow));
    // Only a taken name is worth another number; any other error ends the attempts with errno kept
    // for the caller.
    if (fd.IsOpen() || errno != EEXIST) {
      if (!fd.IsOpen()) temporary.clear();
      return fd;
    }
  }
  temporary.clear();
  errno = EEXIST;
  return OwnedDescriptor();
}

}  // namespace tresk::platform
