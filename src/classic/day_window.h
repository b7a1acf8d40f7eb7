#pragma once
// Which day files a run scans: a window of day indexes (0 for 1 January) that ends today and
// reaches back DAYS= days, never into the previous year.

#include <cstdint>
#include <string>
#include <string_view>

namespace tresk::classic {

// Which day files a scan reads: day indexes (0 for 1 January) of the current year, both ends
// included.
struct DayWindow {
  int16_t firstDay = 0;
  int16_t lastDay = 0;
  bool Empty() const { return firstDay > lastDay; }
};

// 0-based day of the year of a "MM-DD-YYYY" date. Outside the 16-bit range: "Overflow".
int16_t DayIndex(std::string_view dateText);

// The DAYS= option of the command tail: 7 when absent; the number after its first occurrence,
// rounded half to even. A value outside the 16-bit range is an "Overflow" naming the option.
int16_t DaysOption(std::string_view commandTail);

// The window for today's date text ("MM-DD-YYYY") and days.
DayWindow ComputeDayWindow(std::string_view todayText, int16_t days);

}  // namespace tresk::classic
