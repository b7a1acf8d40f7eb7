/*
 * Splits the command tail into a RunOptions without letting a bad DAYS= stop the parsing:
 * ReadRunOptions stores the error in days, and Days() throws it when the number is asked for.
 */
#include "classic/run_options.h"

#include "base/text.h"
#include "classic/command_line_warnings.h"
#include "classic/day_window.h"

namespace tresk::classic {

int16_t RunOptions::Days() const {
  if (const base::RunError* error = std::get_if<base::RunError>(&days)) throw *error;
  return std::get<int16_t>(days);
}

RunOptions ReadRunOptions(std::string_view commandTail) {
  RunOptions options;
  options.networkIdGiven = base::UpperCase(commandTail).find("NETWORKID=") != std::string::npos;
  // Stays empty when DaysOption throws, so CommandLineWarnings still runs, without a value.
  std::optional<int16_t> daysUsed;
  try {
    daysUsed = DaysOption(commandTail);
    options.days = *daysUsed;
  } catch (const base::RunError& error) {
    options.days = error;
  }
  options.warnings = CommandLineWarnings(commandTail, daysUsed);
  return options;
}

}  // namespace tresk::classic
