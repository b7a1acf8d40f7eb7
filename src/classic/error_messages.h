#pragma once
// The run's lines for standard error, and how a failure reads there.

#include <string>
#include <vector>

#include "base/run_error.h"

namespace tresk::classic {

// Writes lines to standard error at once; while the screen is drawn in place on the terminal
// that standard error shows too, a line written at once would be drawn over, so then the lines
// wait until the screen is finished.
class ErrorMessages {
 public:
  ErrorMessages();
  void Write(const std::string& line);
  // After the screen is finished: the lines that waited.
  void WriteHeld();

 private:
  bool hold_;
  std::vector<std::string> held_;
};

// "TRESK: <failure>: <subject>", then "TRESK: " and each line of its detail.
std::vector<std::string> FailureLines(const base::RunError& error);

}  // namespace tresk::classic
