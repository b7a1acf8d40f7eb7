/*
 * Closes a descriptor at most once: fd_ becomes -1 before the system call runs.
 */
#include "platform/owned_descriptor.h"

#include "platform/system.h"

namespace tresk::platform {

bool OwnedDescriptor::Close() {
  return sys::Close(std::exchange(fd_, -1)) == 0;
}

void OwnedDescriptor::Drop() noexcept {
  if (fd_ >= 0) sys::Close(std::exchange(fd_, -1));
}

}  // namespace tresk::platform
