/*
 * Cuts the two directories out of a path record, padding it first so that both fields come out 40
 * characters long.
 */
#include "hostcfg/system_paths.h"

namespace tresk::hostcfg {

SystemPathRecord SystemPathsOf(const std::string& record) {
  std::string full = record.substr(0, kSystemPathsLength);
  full.resize(kSystemPathsLength, ' ');
  SystemPathRecord paths;
  paths.mainDir = full.substr(0, kPathFieldLength);
  paths.dataDir = full.substr(2 * kPathFieldLength, kPathFieldLength);
  return paths;
}

}  // namespace tresk::hostcfg
