#pragma once
// The checks every run goes through before it touches the host's files: started the way the
// host's tools are started, from the host's main directory.

#include <chrono>
#include <optional>
#include <string_view>

#include "classic/run_options.h"
#include "hostcfg/network_list.h"
#include "hostcfg/system_paths.h"
#include "platform/tree_lock.h"
#include "session/host_session.h"

namespace tresk::classic {

inline constexpr std::string_view kNetworkIdMissing =
    "*** Fatal Error - NETWORKID= statement missing ***";
inline constexpr std::string_view kNotInMainDirectory =
    "*** Fatal Error - Not being run from main ODAX directory ***";

// The exit status of a run that a start-up check stopped.
constexpr int kStartupStopStatus = 3;

// How long a run waits for another that holds its tree or its data directory.
inline constexpr std::chrono::seconds kOtherRunWait{10};

// What start-up finds: the host's paths and its network list, and the lock on the data
// directory, held for the rest of the run, when it is not the main directory.
struct StartupResult {
  hostcfg::SystemPathRecord paths;
  hostcfg::NetworkConfiguration networks;
  std::optional<platform::TreeLock> dataLock;
};

// Checks NETWORKID= and syspaths.cfg, reads the host's paths, maps the main directory's drive
// and locks the data directory (a second run that writes there, from another tree, waits as for
// the tree's own lock) before it loads the network list. A failed check shows its line and ends the
// program with kStartupStopStatus (ProgramEnd, which carries the line and what to do about it). A
// syspaths.cfg that cannot be the host's path record stops the run with "Not a path record"
// (RunError).
StartupResult LoadStartupConfig(session::HostSession& host, const RunOptions& options);

}  // namespace tresk::classic
