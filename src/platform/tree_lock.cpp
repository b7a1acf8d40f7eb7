#include "platform/tree_lock.h"

#include "platform/system.h"

namespace tresk::platform {

std::optional<TreeLock> TreeLock::TakeFurther(const std::filesystem::path& directory,
                                              const std::filesystem::path& held,
                                              std::chrono::milliseconds wait) {
  sys::Status further, own;
  if (sys::StatusOf(directory, further) != 0 || further.kind != sys::Kind::Directory) {
    return std::nullopt;
  }
  // A second lock of this process on the same directory would wait for the first.
  if (sys::StatusOf(held, own) == 0 && sys::SameFile(further, own)) return std::nullopt;
  return Take(directory, wait);
}

}  // namespace tresk::platform
