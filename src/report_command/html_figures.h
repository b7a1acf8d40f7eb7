#pragma once
// How the HTML page writes figures and dates: always the same digits for the same value, with
// no locale, so a page can be compared byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_command/view_results.h"

namespace tresk::report_command {

std::string IsoDate(const Date& date);                    // 2026-12-22
std::string MonthDay(const Date& date);                   // 12-22
std::string WeekdayName(const Date& date);                // Tue
std::string Fixed(double value, int decimals);            // 12.3; "–" when not finite
std::string Percent(const std::optional<double>& value);  // 33.3%; "–" when empty
std::string Duration(int64_t seconds);                    // 1:02:03
// The dates (ascending) as runs of consecutive days: "2026-12-16, 2026-12-18 to 2026-12-20".
std::string DateRuns(const std::vector<Date>& dates);
// The exact value for sorting (shortest text that reads back as the same double); empty when
// there is none, which sorts last.
std::string SortKey(const std::optional<double>& value);

// Scale ends for a chart: the smallest of 1, 1.5, 2, 2.5, 3, 4, 5, 6 and 8 times a power of ten
// that is at least value; 1 for a value of 0 or less.
double NiceCeiling(double value);

}  // namespace tresk::report_command
