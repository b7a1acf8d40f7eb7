#pragma once
// How a run stops. The system has no recovery of its own: any failure throws RunError, which
// the program's top level catches once, shows, and turns into a non-zero exit status.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tresk::base {

class RunError : public std::runtime_error {
 public:
  // `what` is the failure as the host's tools name it ("File not found"); `subject` is the
  // file or value it concerns, shown after a colon when present; `detail`, lines that say where
  // it led and what to do, one a line, shown after it.
  explicit RunError(const std::string& what, const std::string& subject = "",
                    const std::string& detail = "");
  const std::string& failure() const { return failure_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string failure_;
  std::string detail_;
};

// A deliberate end of the program before the normal end (the start-up checks), with the exit
// status it asks for, the line it showed on the screen, and lines for standard error only that
// say what to do.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status, std::string line = "", std::vector<std::string> advice = {})
      : status_(status), line_(std::move(line)), advice_(std::move(advice)) {}
  int status() const { return status_; }
  const std::string& line() const { return line_; }
  const std::vector<std::string>& advice() const { return advice_; }

 private:
  int status_;
  std::string line_;
  std::vector<std::string> advice_;
};

}  // namespace tresk::base
