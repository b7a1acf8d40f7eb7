/*
 * Checks that the run may start, then loads the settings later steps depend on. The order matters:
 * the path record must be read before the drive can be mapped.
 */
#include "run/startup_config.h"

#include <string>

#include "base/run_error.h"
#include "base/text.h"
#include "hostcfg/network_list.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "run/load_network_list.h"
#include "session/traced_open.h"

namespace tresk {

namespace {
[[noreturn]] void FatalStop(std::string_view line) {
  platform::TheScreen().PrintLine(line);
  throw ProgramEnd(0);
}
}  // namespace

void LoadStartupConfig(HostSession& session, std::string_view commandTail) {
  // Upper-casing makes the search ignore case; only the presence of the text is checked, not what
  // follows the equals sign.
  if (UpperCase(commandTail).find("NETWORKID=") == std::string::npos) {
    FatalStop(kNetworkIdMissing);
  }
  if (FileExists(session, "syspaths.cfg") != "Y") FatalStop(kNotInMainDirectory);

  platform::DosFile paths = TracedOpen(session, "syspaths.cfg", "RANDOM", "READ", 1,
                                       static_cast<int32_t>(kSystemPathsLength));
  const std::string record = paths.GetRecord(1);
  paths.Close();
  // Must come before the mapping below, which reads SystemPaths.mainDir.
  SetSystemPaths(record);
  // The run was started in mainDir, so the current directory tells where its drive lies.
  session.files().MapDriveOfMainDir(TrimPath(SystemPaths.mainDir));

  LoadNetworkList(session);
}

}  // namespace tresk
