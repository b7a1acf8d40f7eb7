#include "platform/tree_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/run_error.h"
#include "platform/dos_file_errors.h"
#include "platform/error_output.h"
#include "platform/file_failure_detail.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

// The device and inode of a file as the kernel's lists of locks write them ("08:01:1234").
std::string LockedFileId(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "";
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  return id;
}

// The process that took a lock on the file, from the kernel's list of locks; 0 when it is not
// listed (another namespace, a network file system).
pid_t LockTaker(const std::string& id) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") continue;  // a process waiting for the lock, not holding it
    fields >> mode >> access >> pid >> file;
    if (kind == "FLOCK" && file == id) return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

// A process other than this one with a descriptor that holds the lock: the list of locks names
// the process that took it, which may have ended and left it to a process it started (one that
// inherited the descriptor). 0 when none is found.
pid_t LockHolderNow(const std::string& id) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return 0;
  pid_t found = 0;
  while (found == 0) {
    const dirent* process = ::readdir(processes);
    if (process == nullptr) break;
    const pid_t pid = static_cast<pid_t>(std::atol(process->d_name));
    if (pid <= 0 || pid == ::getpid()) continue;
    const std::string fdinfo = std::string("/proc/") + process->d_name + "/fdinfo";
    DIR* descriptors = ::opendir(fdinfo.c_str());
    if (descriptors == nullptr) continue;
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (descriptor->d_name[0] == '.') continue;
      std::ifstream info(fdinfo + "/" + descriptor->d_name);
      std::string line;
      while (std::getline(info, line)) {
        if (line.rfind("lock:", 0) == 0 && line.find("FLOCK") != std::string::npos &&
            line.find(" " + id + " ") != std::string::npos) {
          found = pid;
        }
      }
      if (found != 0) break;
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return found;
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

// The process that holds the lock now, as far as it can be found out.
std::string DescribeHolder(const std::string& id) {
  const pid_t taker = LockTaker(id);
  if (taker > 0 && !sys::ProcessIsGone(taker)) return DescribeProcess(taker);
  if (const pid_t holder = LockHolderNow(id)) return DescribeProcess(holder);
  if (taker > 0) {
    return "a process started by process " + std::to_string(taker) + " (which has ended)";
  }
  return DescribeProcess(0);
}

bool CannotLockHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

}  // namespace

TreeLock TreeLock::Take(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      throw base::RunError("Path not found", directory.string());
    throw base::RunError(
        OpenErrorText(error), directory.string(),
        "locking " + sys::PathShown(directory) + " failed: " + SystemReason(error));
  }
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
                           DescribeHolder(LockedFileId(fd)) + " holds " + directory.string() +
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
