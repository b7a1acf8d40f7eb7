#include "platform/tree_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/run_error.h"
#include "platform/error_output.h"

namespace tresk::platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

// The process that holds a lock on the file, from the kernel's list of locks; 0 when it is not
// listed (another namespace, a network file system).
pid_t LockHolder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return 0;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") continue;  // a process waiting for the lock, not holding it
    fields >> mode >> access >> pid >> file;
    if (kind == "FLOCK" && file == wanted) return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

// "process 1234 (tresk NETWORKID=1)", as far as it can be found out.
std::string DescribeProcess(pid_t pid) {
  if (pid <= 0) return "another process";
  std::string text = "process " + std::to_string(pid);
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  while (!command.empty() && command.back() == '\0') command.pop_back();
  if (!command.empty()) {
    for (char& c : command) {
      if (c == '\0') c = ' ';
    }
    text += " (" + command + ")";
  }
  return text;
}

bool CannotLockHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

}  // namespace

TreeLock TreeLock::Take(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw base::RunError("Path not found", directory.string());
  TreeLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    const int error = errno;
    if (error == EINTR) continue;
    if (CannotLockHere(error)) {
      WriteErrorLine("TRESK: " + directory.string() + " cannot be locked (" + std::strerror(error) +
                     "); runs at the same time are not kept apart");
      return TreeLock(-1);
    }
    if (error != EWOULDBLOCK) throw base::RunError("Path/File access error", directory.string());
    if (std::chrono::steady_clock::now() >= deadline) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
      throw base::RunError("Another run is working in this tree",
                           DescribeProcess(LockHolder(fd)) + " holds " + directory.string() +
                               "; waited " + std::to_string(seconds) +
                               " seconds; run again when it has ended");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

TreeLock::TreeLock(TreeLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

TreeLock& TreeLock::operator=(TreeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

TreeLock::~TreeLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tresk::platform
