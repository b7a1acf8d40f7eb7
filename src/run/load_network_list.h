#pragma once
// The host's network list loaded at start-up from the data directory: net.0 decoded into the
// scratch list zemla.net, DEFINE.NET, then each slot's line and its net.<k> definition.

namespace tresk {

void LoadNetworkList();
void DecodeNetworkList();
void ReadNetDefinitions();

}  // namespace tresk
