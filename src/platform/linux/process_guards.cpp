#include "platform/process_guards.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tresk::platform {

bool GuardStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and the lower ones are open by now: this is fd itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool placed = ::dup2(opened, fd) == fd;
      ::close(opened);
      if (!placed) return false;
    }
  }
  return true;
}

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void ShareAllocatorAmongThreads() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  // The scan's blocks and batches of calls (a few MiB at most) come from the heap and go back
  // to it, not mapped afresh and unmapped: unmapping makes every core the process runs on drop
  // its translations, and fresh pages are faulted in one by one under the process's one lock.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace tresk::platform
