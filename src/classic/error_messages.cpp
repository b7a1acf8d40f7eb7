#include "classic/error_messages.h"

#include <string_view>

#include "platform/error_output.h"
#include "platform/standard_streams.h"
#include "session/identity.h"

namespace tresk::classic {

ErrorMessages::ErrorMessages()
    : hold_(platform::ScreenShowsOnStandardError() && platform::DrawingTerminalRows()) {}

void ErrorMessages::Write(const std::string& line) {
  if (hold_) {
    held_.push_back(line);
  } else {
    platform::WriteErrorLine(line);
  }
}

void ErrorMessages::WriteHeld() {
  for (const std::string& line : held_) platform::WriteErrorLine(line);
  held_.clear();
  hold_ = false;
}

std::vector<std::string> FailureLines(const base::RunError& error) {
  const std::string prefix = session::ProgramShortName + ": ";
  std::vector<std::string> lines{prefix + error.what()};
  for (std::string_view detail = error.detail(); !detail.empty();) {
    const std::size_t end = detail.find('\n');
    lines.push_back(prefix + std::string(detail.substr(0, end)));
    detail = end == std::string_view::npos ? std::string_view() : detail.substr(end + 1);
  }
  return lines;
}

}  // namespace tresk::classic
