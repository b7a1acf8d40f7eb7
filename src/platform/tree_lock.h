#pragma once
// One run at a time in a host's tree: an exclusive lock on the directory the run stands in. The
// operating system gives it up when the process ends, however it ends, so no lock file is ever
// left behind and a killed run never blocks the next one.

#include <chrono>
#include <filesystem>

namespace tresk::platform {

class TreeLock {
 public:
  // Takes the lock on the directory, waiting up to `wait` while another process holds it. When
  // the wait runs out, throws RunError naming the other run (its process number and command
  // line, where they can be found) and the directory. A file system that cannot lock at all
  // gives a lock that holds nothing, after a warning on standard error.
  static TreeLock Take(const std::filesystem::path& directory, std::chrono::milliseconds wait);

  TreeLock(TreeLock&&) noexcept;
  TreeLock& operator=(TreeLock&&) noexcept;
  ~TreeLock();

 private:
  explicit TreeLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tresk::platform
