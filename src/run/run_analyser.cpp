#include "run/run_analyser.h"

#include <iostream>

#include "common/identity.h"
#include "common/run_error.h"
#include "platform/clock.h"
#include "run/day_window.h"

namespace tresk {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

void RunAnalyser(std::string_view commandTail) {
  SetIdentityStrings();

  const int16_t days = DaysOption(commandTail);
  const DayWindow window = ComputeDayWindow(platform::TheClock().DateText(), days);
  (void)window;
}

int MainProgram(std::string_view commandTail) {
  try {
    RunAnalyser(commandTail);
  } catch (const ProgramEnd& end) {
    return end.status();
  } catch (const RunError& error) {
    std::cerr << ProgramShortName << ": " << error.what() << '\n';
    return 1;
  }
  return HadDeferredFailure() ? 2 : 0;
}

}  // namespace tresk
