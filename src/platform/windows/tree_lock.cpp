#include "platform/tree_lock.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/run_error.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

// A named mutex for the directory, one per file on its volume: the system gives it up when the
// process that holds it ends, however it ends. Windows handles fit in 32 bits.
HANDLE HandleOf(int held) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(held));
}

}  // namespace

TreeLock TreeLock::Take(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
  sys::Status info;
  if (sys::StatusOf(directory, info) != 0 || info.kind != sys::Kind::Directory) {
    throw RunError("Path not found", sys::PathText(directory));
  }
  const std::wstring name =
      L"Local\\tresk-tree-" + std::to_wstring(info.volume) + L"-" + std::to_wstring(info.file);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) throw RunError("Path/File access error", sys::PathText(directory));
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return TreeLock(static_cast<int>(reinterpret_cast<intptr_t>(mutex)));
  }
  CloseHandle(mutex);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  throw RunError("Another run is working in this tree",
                 "another process holds " + sys::PathText(directory) + "; waited " +
                     std::to_string(seconds) + " seconds; run again when it has ended");
}

TreeLock::TreeLock(TreeLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

TreeLock& TreeLock::operator=(TreeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ReleaseMutex(HandleOf(fd_));
      CloseHandle(HandleOf(fd_));
    }
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

TreeLock::~TreeLock() {
  if (fd_ >= 0) {
    ReleaseMutex(HandleOf(fd_));
    CloseHandle(HandleOf(fd_));
  }
}

}  // namespace tresk::platform
