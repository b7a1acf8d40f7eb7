#include "platform/process_guards.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

#if defined(__GLIBC__)
namespace {

// The heap is laid out some 64 MiB ahead of what it holds, and that room backed by large pages
// where the system gives them for the asking (transparent huge pages "madvise" or "always"): the
// scan's blocks and calls are then faulted in 2 MiB at a time, and at the end of the run the
// system takes back a few dozen pages, not ten thousand one by one, which took it 7-12 ms on
// 15 cores with every other thread gone. Address space only, until it is used.
void BackHeapByLargePages() {
  constexpr std::size_t kAhead = 64 << 20;
  constexpr std::size_t kLargePage = 2 << 20;
  constexpr std::size_t kProbe = 1 << 20;  // more than the heap's top holds at start
  mallopt(M_TOP_PAD, static_cast<int>(kAhead));
  void* const probe = std::malloc(kProbe);
  if (probe == nullptr) return;
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);  // the heap's top is then trimmed to the room ahead
  char* const end = static_cast<char*>(::sbrk(0));
  const auto until = reinterpret_cast<std::uintptr_t>(end);
  // Only where the probe came from the heap that just grew (an allocator of a sanitizer's, for
  // one, takes it from elsewhere).
  if (at >= until || until - at > kAhead + 2 * kProbe) return;
  const std::uintptr_t from = (at + kLargePage - 1) & ~(kLargePage - 1);
  if (from < until) ::madvise(end - (until - from), until - from, MADV_HUGEPAGE);
}

}  // namespace
#endif

void ShareAllocatorAmongThreads() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  // The scan's blocks and batches of calls (a few MiB at most) come from the heap and go back
  // to it, not mapped afresh and unmapped: unmapping makes every core the process runs on drop
  // its translations, and fresh pages are faulted in one by one under the process's one lock.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  BackHeapByLargePages();
#endif
}

}  // namespace tresk::platform
