#pragma once
// The host's path record, read byte for byte from syspaths.cfg.

#include <cstddef>
#include <string>

namespace tresk::hostcfg {

constexpr std::size_t kSystemPathsLength = 360;
constexpr std::size_t kPathFieldLength = 40;

struct SystemPathRecord {
  std::string mainDir;  // 40 characters, padded with blanks
  std::string dataDir;  // 40 characters, padded with blanks
};

// The paths of one record; bytes missing at the end count as blanks.
SystemPathRecord SystemPathsOf(const std::string& record);

}  // namespace tresk::hostcfg
