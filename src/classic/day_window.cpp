#include "classic/day_window.h"

#include <algorithm>
#include <string>

#include "base/dates.h"
#include "base/numeric.h"
#include "base/run_error.h"
#include "base/text.h"

namespace tresk::classic {

int16_t DayIndex(std::string_view dateText) {
  const std::string_view year =
      dateText.size() > 4 ? dateText.substr(dateText.size() - 4) : dateText;
  const std::string newYear = "01-01-" + std::string(year);
  const int64_t index =
      int64_t{base::DayNumber(dateText, "MM-DD-YYYY")} - base::DayNumber(newYear, "MM-DD-YYYY");
  return base::RoundToInt16(static_cast<double>(index), "day index of " + std::string(dateText));
}

int16_t DaysOption(std::string_view commandTail) {
  if (base::FindText(commandTail, "DAYS=") == 0) return 7;
  const std::string_view rest = base::TextAfter(commandTail, "DAYS=");
  const std::string_view shown = rest.substr(0, rest.find(' '));
  try {
    return base::RoundToInt16(base::NumberValue(rest), "DAYS=" + std::string(shown));
  } catch (const base::RunError& error) {
    throw base::RunError(error.failure(), "DAYS=" + std::string(shown),
                         "DAYS= takes a number of days from -32768 to 32767");
  }
}

DayWindow ComputeDayWindow(std::string_view todayText, int16_t days) {
  DayWindow window;
  window.lastDay = DayIndex(todayText);
  if (days == 0 || days > window.lastDay) {
    window.firstDay = 0;
  } else {
    const int32_t first = int32_t{window.lastDay} - days;
    // So negative a DAYS= that the start leaves 16 bits: the window is empty, as for any
    // negative value.
    window.firstDay = static_cast<int16_t>(std::min<int32_t>(first, INT16_MAX));
  }
  return window;
}

}  // namespace tresk::classic
