#include "hostcfg/system_paths.h"

namespace tresk {

SystemPathRecord SystemPaths;

void SetSystemPaths(const std::string& record) {
  std::string full = record.substr(0, kSystemPathsLength);
  full.resize(kSystemPathsLength, ' ');
  SystemPaths.mainDir = full.substr(0, kPathFieldLength);
  SystemPaths.dataDir = full.substr(2 * kPathFieldLength, kPathFieldLength);
}

}  // namespace tresk
