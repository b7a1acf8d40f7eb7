/*
 * Names the logs and the day files, reaching a day file's name either from fixed columns of a
 * call-start line or from a calendar date, with days counted from 1 January as 0 both ways.
 */
#include "analysis/log_files.h"

#include <cstdio>

#include "base/dates.h"
#include "base/numeric.h"
#include "base/text.h"

namespace tresk::analysis {

namespace {

// Position counts from 1 and must not be 0, as position - 1 would wrap and substr would throw.
// Text that is too short gives fewer characters or none.
std::string_view Mid(std::string_view text, std::size_t position, std::size_t count) {
  if (position > text.size()) return {};
  return text.substr(position - 1, count);
}

// Characters that would turn the year into a directory step, a drive, or break the command.
bool SafeNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 33 && std::string_view("\\/:\"*?<>|").find(c) == std::string_view::npos;
}

}  // namespace

std::string LogName(int order) {
  return order == 0 ? "network.log" : "netlog." + base::IntText(static_cast<int16_t>(order));
}

std::optional<std::string> DayFileOfCallLine(std::string_view callLine) {
  const std::string_view date = Mid(callLine, 7, 10);
  const std::string_view year = Mid(callLine, 13, 4);
  const std::string_view yy = Mid(callLine, 15, 2);
  // These are the only characters copied from the line into the name, so they alone are checked.
  for (char c : yy) {
    if (!SafeNameCharacter(c)) return std::nullopt;
  }
  const int32_t index = base::DayNumber(date, "MM-DD-YYYY") -
                        base::DayNumber("01-01-" + std::string(year), "MM-DD-YYYY");
  const int16_t d = base::RoundToInt16(index, "day index of " + std::string(date));
  return "netlog" + std::string(yy) + "." + base::ZeroPad(d, 3);
}

std::string DayFileNameOf(std::chrono::year_month_day date) {
  // 1 March 2024 is 31 + 29 days after this, so it becomes netlog24.060.
  const std::chrono::sys_days first{date.year() / 1 / 1};
  const auto dayOfYear = (std::chrono::sys_days{date} - first).count();
  char name[32];
  std::snprintf(name, sizeof name, "netlog%02d.%03d", static_cast<int>(date.year()) % 100,
                static_cast<int>(dayOfYear));
  return name;
}

}  // namespace tresk::analysis
