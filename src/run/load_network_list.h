#pragma once
// The host's network list loaded at start-up from the data directory: net.0 decoded into the
// scratch list zemla.net, DEFINE.NET, then each slot's line and its net.<k> definition.

#include "platform/dos_files.h"
#include "session/host_session.h"

namespace tresk {

void LoadNetworkList(HostSession& session);
void DecodeNetworkList(HostSession& session);
void ReadNetDefinitions(platform::DosFileSystem& files);

}  // namespace tresk
