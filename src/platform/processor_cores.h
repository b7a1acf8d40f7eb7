#pragma once
// The processors that this process may run on.

namespace tresk::platform {

// How many processors the calling thread may run on (its affinity, as taskset or a container's
// CPU set leaves it), at least 1.
unsigned UsableCores();

}  // namespace tresk::platform
