#include "classic/startup_config.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "classic/file_numbers.h"
#include "classic/load_network_list.h"
#include "hostcfg/network_list.h"
#include "hostcfg/path_record_check.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "session/identity.h"
#include "session/traced_open.h"

namespace tresk::classic {

namespace {
[[noreturn]] void FatalStop(std::string_view line, std::vector<std::string> advice) {
  platform::TheScreen().PrintLine(line);
  throw base::ProgramEnd(kStartupStopStatus, std::string(line), std::move(advice));
}
}  // namespace

StartupResult LoadStartupConfig(session::HostSession& host, const RunOptions& options) {
  if (!options.networkIdGiven) {
    FatalStop(kNetworkIdMissing,
              {"Usage: tresk NETWORKID=n [DAYS=n]", "Try 'tresk --help' for more information."});
  }
  // Where the run stands, before the host's paths give its directories DOS names.
  const std::string startedIn = host.files().CurrentDirectoryText();
  if (!session::FileExists(host, "syspaths.cfg")) {
    FatalStop(kNotInMainDirectory,
              {session::ProgramShortName + ": " + startedIn +
                   " holds no syspaths.cfg (an empty one counts as none).",
               session::ProgramShortName +
                   ": Start tresk in the host's main directory, the one that holds syspaths.cfg."});
  }

  platform::DosFile paths = session::TracedOpen(
      host, "syspaths.cfg",
      platform::OpenWay{.mode = platform::OpenMode::Random,
                        .access = platform::Access::Read,
                        .recordLength = static_cast<int32_t>(hostcfg::kSystemPathsLength)},
      kConfigFileNumber);
  const std::string record = paths.GetRecord(1);
  paths.Close();
  if (const std::optional<std::string> fault = hostcfg::PathRecordFault(record)) {
    throw base::RunError("Not a path record", "syspaths.cfg",
                         host.files().ResolvePath("syspaths.cfg").string() + ": " + *fault + "\n" +
                             std::string(hostcfg::kPathRecordLayout));
  }
  StartupResult startup;
  startup.paths = hostcfg::SystemPathsOf(record);
  // The run was started in mainDir, so the current directory tells where its drive lies.
  host.files().MapDriveOfMainDir(base::TrimPath(startup.paths.mainDir));
  // Two trees may name one data directory: the scratch list and the day files there are kept
  // from another run as the tree is. A data directory that cannot be found is left to the steps
  // that use it, which stop as they did.
  std::filesystem::path dataDir;
  try {
    dataDir = host.files().ResolvePath(base::DirSpec(startup.paths.dataDir));
  } catch (const base::RunError&) {
  }
  if (!dataDir.empty()) {
    startup.dataLock =
        platform::TreeLock::TakeFurther(dataDir, std::filesystem::current_path(), kOtherRunWait);
  }

  startup.networks = LoadNetworkList(host, startup.paths);
  return startup;
}

}  // namespace tresk::classic
