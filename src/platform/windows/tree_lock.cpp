#include "platform/tree_lock.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "base/run_error.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

// A named mutex for the directory, one per file on its volume: the system gives it up when the
// process that holds it ends, however it ends. Windows handles fit in 32 bits.
HANDLE HandleOf(int held) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(held));
}

// Where the holder of a tree's lock leaves its process number for a run that waits in vain:
// a small named memory that the system drops when the last process that has it open ends.
// A process keeps its handle of each for the rest of its life.
constexpr DWORD kHolderSize = sizeof(DWORD);
constexpr std::chrono::milliseconds kPollInterval{100};

void NoteHolder(const std::wstring& name) {
  static std::mutex guard;
  static std::map<std::wstring, HANDLE> notes;
  const std::lock_guard<std::mutex> hold(guard);
  HANDLE& note = notes[name];
  // Seen from every session where the process may make it so, else from its own.
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    if (note != nullptr) break;
    note = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kHolderSize,
                              (space + name).c_str());
  }
  if (note == nullptr) return;
  if (void* view = MapViewOfFile(note, FILE_MAP_WRITE, 0, 0, kHolderSize)) {
    const DWORD pid = GetCurrentProcessId();
    std::memcpy(view, &pid, sizeof pid);
    UnmapViewOfFile(view);
  }
}

// "process 1234 (C:\ODAX\tresk.exe)", as far as it can be found out.
std::string DescribeHolder(const std::wstring& name) {
  DWORD pid = 0;
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    HANDLE note = OpenFileMappingW(FILE_MAP_READ, FALSE, (space + name).c_str());
    if (note == nullptr) continue;
    if (const void* view = MapViewOfFile(note, FILE_MAP_READ, 0, 0, kHolderSize)) {
      std::memcpy(&pid, view, sizeof pid);
      UnmapViewOfFile(view);
    }
    CloseHandle(note);
    if (pid != 0) break;
  }
  if (pid == 0) return "another process";
  std::string text = "process " + std::to_string(pid);
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    wchar_t program[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, program, &size)) {
      text += " (" + sys::PathText(std::filesystem::path(std::wstring(program, size))) + ")";
    }
    CloseHandle(process);
  }
  return text;
}

}  // namespace

TreeLock TreeLock::Take(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
  sys::Status info;
  if (sys::StatusOf(directory, info) != 0 || info.kind != sys::Kind::Directory) {
    throw base::RunError("Path not found", sys::PathText(directory));
  }
  // One mutex for every session (a run of the Task Scheduler and one at the console alike).
  const std::wstring name =
      L"tresk-tree-" + std::to_wstring(info.volume) + L"-" + std::to_wstring(info.file);
  const std::wstring mutexName = L"Global\\" + name;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const auto busy = [&] {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return base::RunError("Another run is working in this tree",
                          DescribeHolder(name + L"-holder") + " holds " + sys::PathText(directory) +
                              "; waited " + std::to_string(seconds) +
                              " seconds; run again when it has ended");
  };
  HANDLE mutex = nullptr;
  for (;;) {
    mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (mutex != nullptr) break;
    // Made by a run of another user, whose mutex this one may not open: it waits for it to go.
    if (GetLastError() != ERROR_ACCESS_DENIED) {
      throw base::RunError("Path/File access error", sys::PathText(directory));
    }
    if (std::chrono::steady_clock::now() >= deadline) throw busy();
    std::this_thread::sleep_for(kPollInterval);
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const DWORD waited =
      WaitForSingleObject(mutex, static_cast<DWORD>(std::max<int64_t>(left.count(), 0)));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    NoteHolder(name + L"-holder");
    return TreeLock(static_cast<int>(reinterpret_cast<intptr_t>(mutex)));
  }
  CloseHandle(mutex);
  throw busy();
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
