#pragma once
// The host's network list loaded at start-up from the data directory: net.0 decoded into the
// scratch list zemla.net, DEFINE.NET, then each slot's line and its net.<k> definition.

#include "hostcfg/network_list.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "session/host_session.h"

namespace tresk::classic {

// The whole list, as the run loads it at start-up.
hostcfg::NetworkConfiguration LoadNetworkList(session::HostSession& host,
                                              const hostcfg::SystemPathRecord& paths);
// net.0 and DEFINE.NET decoded into the scratch list zemla.net, in the data directory.
hostcfg::NetDefinitions DecodeNetworkList(session::HostSession& host,
                                          const hostcfg::SystemPathRecord& paths);
// The type codes and names of net.0's slots (up to nets.count, its size given) and the line of
// DEFINE.NET, read from the current directory.
void ReadNetDefinitions(platform::DosFileSystem& files, hostcfg::NetDefinitions& nets);

}  // namespace tresk::classic
