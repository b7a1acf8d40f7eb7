#include "platform/processor_cores.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace tresk::platform {

unsigned UsableCores() {
  // The processors of the process's group that it may run on.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace tresk::platform
