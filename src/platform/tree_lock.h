#pragma once
// One run at a time in a host's tree: an exclusive lock on the directory the run stands in, and
// on the data directory it writes in when that is another. The operating system gives it up
// when the process ends, however it ends, so no lock file is ever left behind and a killed run
// never blocks the next one.

#include <chrono>
#include <filesystem>
#include <optional>

namespace tresk::platform {

class TreeLock {
 public:
  // Takes the lock on the directory, waiting up to `wait` while another process holds it. When
  // the wait runs out, throws RunError naming the other run (its process number and command
  // line, where they can be found) and the directory. A file system that cannot lock at all
  // gives a lock that holds nothing, after a warning on standard error.
  static TreeLock Take(const std::filesystem::path& directory, std::chrono::milliseconds wait);
  // The lock on a further directory the run writes in (a data directory, which another tree's
  // syspaths.cfg may name too), taken as Take takes it. Nothing when it is `held`, whose lock
  // this process has already, or names no directory (the run stops where it needs it).
  static std::optional<TreeLock> TakeFurther(const std::filesystem::path& directory,
                                             const std::filesystem::path& held,
                                             std::chrono::milliseconds wait);

  TreeLock(TreeLock&&) noexcept;
  TreeLock& operator=(TreeLock&&) noexcept;
  ~TreeLock();

 private:
  explicit TreeLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tresk::platform
