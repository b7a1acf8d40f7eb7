#pragma once
// Helpers shared by the unit tests: throw-away directories and whole-file reads and writes.

#include <filesystem>
#include <memory>
#include <string>

#include "base/run_error.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace tresk::testing {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Root passes every permission check; a test that needs an ordinary user's view gives up root
// (the effective user becomes nobody) while this object lives. active() is false when root
// cannot be given up.
class AsNobody {
 public:
  AsNobody();
  ~AsNobody();
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  bool active() const { return active_; }

 private:
  bool active_;
  bool switched_;
};

// Installs a clock for the life of the object; the clock before it is back when it goes.
class ScopedClock {
 public:
  explicit ScopedClock(const platform::Clock& clock) : previous_(&platform::TheClock()) {
    platform::UseClock(&clock);
  }
  ~ScopedClock() { platform::UseClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const platform::Clock* previous_;
};

// A blank screen shown through this renderer for the life of the object; when it goes the
// screen shows nothing again.
class ScopedRenderer {
 public:
  explicit ScopedRenderer(std::unique_ptr<platform::ScreenRenderer> renderer) {
    platform::TheScreen().Reset();
    platform::TheScreen().SetRenderer(std::move(renderer));
  }
  ~ScopedRenderer() { platform::TheScreen().SetRenderer(nullptr); }
  ScopedRenderer(const ScopedRenderer&) = delete;
  ScopedRenderer& operator=(const ScopedRenderer&) = delete;
};

// What the process writes on one of its standard descriptors while the object lives: the
// descriptor leads into a pipe until Take() puts it back and gives what came through (a pipe's
// worth at most).
class CapturedDescriptor {
 public:
  explicit CapturedDescriptor(int fd);
  ~CapturedDescriptor();
  CapturedDescriptor(const CapturedDescriptor&) = delete;
  CapturedDescriptor& operator=(const CapturedDescriptor&) = delete;
  bool ready() const { return readEnd_ >= 0; }
  std::string Take();

 private:
  int fd_;
  int saved_ = -1;
  int readEnd_ = -1;
};

// Another process, running (doing nothing) while the object lives or until End(); after that its
// number names no process.
class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  long id() const { return id_; }
  void End();

 private:
  long id_ = -1;
  bool ended_ = false;
  [[maybe_unused]] void* handle_ = nullptr;  // Windows: the process's handle
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Sets an environment variable of this process; nullptr removes it.
void SetEnvironment(const char* name, const char* value);
std::string ReadFile(const std::filesystem::path& path);

// The failure text ("File not found", ...) of what the statement throws; empty when it throws
// nothing.
template <typename F>
std::string FailureOf(F&& statement) {
  try {
    statement();
  } catch (const base::RunError& error) {
    return error.failure();
  }
  return "";
}

}  // namespace tresk::testing
