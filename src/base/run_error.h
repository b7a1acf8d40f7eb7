#pragma once
// How a run stops. The system has no recovery of its own: any failure throws RunError, which
// the program's top level catches once, shows, and turns into a non-zero exit status.

#include <stdexcept>
#include <string>

namespace tresk {

class RunError : public std::runtime_error {
 public:
  // `what` is the failure as the host's tools name it ("File not found"); `subject` is the
  // file or value it concerns, shown after a colon when present.
  explicit RunError(const std::string& what, const std::string& subject = "");
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
};

// A deliberate end of the program before the normal end (the start-up checks), with the exit
// status it asks for.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Failures that must not stop the run but must not go unnoticed either (a day file that could not
// be written): they are warned about where they happen and make the exit status non-zero.
void NoteDeferredFailure();
bool HadDeferredFailure();
void ClearDeferredFailures();

}  // namespace tresk
