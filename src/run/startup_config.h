#pragma once
// The checks every run goes through before it touches the host's files: started the way the
// host's tools are started, from the host's main directory.

#include <string_view>

#include "session/host_session.h"

namespace tresk {

inline constexpr std::string_view kNetworkIdMissing =
    "*** Fatal Error - NETWORKID= statement missing ***";
inline constexpr std::string_view kNotInMainDirectory =
    "*** Fatal Error - Not being run from main ODAX directory ***";

// Checks NETWORKID= and syspaths.cfg, fills SystemPaths and loads the network list. A failed
// check shows its line and ends the program with status 0 (ProgramEnd).
void LoadStartupConfig(HostSession& session, std::string_view commandTail);

}  // namespace tresk
