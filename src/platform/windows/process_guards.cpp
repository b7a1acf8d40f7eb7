#include "platform/process_guards.h"

#include <fcntl.h>
#include <io.h>

namespace tresk::platform {

bool GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) < 0) {
      const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened < 0) return false;
      if (opened != fd) {
        const bool placed = _dup2(opened, fd) == 0;
        _close(opened);
        if (!placed) return false;
      }
    }
    // The bytes go out as they are, as on Linux: no LF becomes CR LF on the way.
    _setmode(fd, _O_BINARY);
  }
  return true;
}

void IgnoreWriteSignals() {
  // Windows ends no process for a write to a pipe that nobody reads or for a file's size: the
  // write fails, which takes the program's normal path for a failed write.
}

// The Windows heap reserves no region per thread.
void ShareAllocatorAmongThreads() {}

}  // namespace tresk::platform
