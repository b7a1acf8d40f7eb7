#include "platform/processor_cores.h"

#include <errno.h>
#include <sched.h>

#include <thread>

namespace tresk::platform {

unsigned UsableCores() {
  // The mask must be as large as the kernel's: it is grown while the kernel says it is too small.
  for (std::size_t processors = 1024; processors <= (std::size_t{1} << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    const int got = sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    const int failure = errno;
    CPU_FREE(set);
    if (got == 0) return count > 0 ? static_cast<unsigned>(count) : 1;
    if (failure != EINVAL) break;
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace tresk::platform
