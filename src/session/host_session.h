#pragma once
// One run's session with the host: its file system, the open trace, the shell step's seam and
// the failures that do not stop the run. Made by the run and handed to every step that opens a
// file or talks to the console, so nothing of a run outlives it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos_files.h"
#include "platform/shell_operations.h"

namespace tresk::session {

// The open trace (file number 9) while the session has one.
struct OpenTraceState {
  platform::DosFile file;
  std::string name;
  // Where it was created, so that it is deleted there whatever the current directory is at the
  // end of the run.
  std::filesystem::path path;
  // How long opening waits for the clock to give a trace name whose file holds no data.
  std::chrono::milliseconds nameWait{3000};
};

class HostSession {
 public:
  explicit HostSession(platform::DosFileSystem& files) : files_(files) {}
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  platform::DosFileSystem& files() { return files_; }
  OpenTraceState& trace() { return trace_; }
  const OpenTraceState& trace() const { return trace_; }

  // Failures that must not stop the run but must not go unnoticed either (a day file that
  // could not be written): they are warned about where they happen and make the exit status
  // non-zero.
  void NoteDeferredFailure() { deferredFailure_ = true; }
  bool HadDeferredFailure() const { return deferredFailure_; }

  // What the shell step hands each operation to: the platform's operations unless a test puts
  // something else here.
  using ShellRunner = std::function<platform::ShellOutcome(const platform::ShellOperation&)>;
  void UseShellRunner(ShellRunner runner) { shellRunner_ = std::move(runner); }
  platform::ShellOutcome RunOperation(const platform::ShellOperation& operation) {
    return shellRunner_ ? shellRunner_(operation) : platform::Perform(files_, operation);
  }

 private:
  platform::DosFileSystem& files_;
  OpenTraceState trace_;
  bool deferredFailure_ = false;
  ShellRunner shellRunner_;
};

}  // namespace tresk::session
