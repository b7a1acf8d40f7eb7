/*
 * Builds periods from a given today and turns dates into text and back. Arithmetic on days goes
 * through sys_days, a running day count, so month and year ends need no cases of their own. Both
 * ends of a period belong to it, and the length and the previous period rest on that.
 */
#include "report_command/period.h"

#include <cstdio>

namespace tresk::report_command {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

}  // namespace

std::optional<Date> ParseIsoDate(std::string_view text) {
  // The shape alone is checked here; the three digit groups go to DateOfDigits unread.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return analysis::DateOfDigits(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2));
}

std::string IsoDate(Date date) {
  const int year = static_cast<int>(date.year());
  const auto month = static_cast<unsigned>(date.month());
  const auto day = static_cast<unsigned>(date.day());
  // Nearly every date, without the formatting of the library: a table of a thousand nodes has
  // a few thousand of them.
  if (year >= 0 && year <= 9999 && month <= 99 && day <= 99) {
    // The dashes come from this pattern; the digits are overwritten by position.
    std::string text = "0000-00-00";
    const auto y = static_cast<unsigned>(year);
    text[0] = static_cast<char>('0' + y / 1000);
    text[1] = static_cast<char>('0' + y / 100 % 10);
    text[2] = static_cast<char>('0' + y / 10 % 10);
    text[3] = static_cast<char>('0' + y % 10);
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    text[8] = static_cast<char>('0' + day / 10);
    text[9] = static_cast<char>('0' + day % 10);
    return text;
  }
  // Room for a signed five-digit year: "-32767-12-31" is 12 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

const std::vector<std::string>& PeriodNames() {
  // Keep in step with NamedPeriod: the option parser admits these names and dereferences its
  // result unchecked.
  static const std::vector<std::string> names = {"today", "yesterday",  "week",
                                                 "month", "last-month", "year"};
  return names;
}

std::optional<Period> NamedPeriod(std::string_view name, Date today) {
  const sys_days now{today};
  if (name == "today") return Period{today, today};
  if (name == "yesterday") {
    const Date yesterday{now - days{1}};
    return Period{yesterday, yesterday};
  }
  if (name == "week") {
    const std::chrono::weekday weekday{now};
    // Weekday differences wrap to 0..6: Monday gives 0, Wednesday 2, Sunday 6.
    const auto sinceMonday = (weekday - std::chrono::Monday).count();
    return Period{Date{now - days{sinceMonday}}, today};
  }
  if (name == "month") return Period{today.year() / today.month() / 1, today};
  if (name == "last-month") {
    // Whole months, so the year carries: January 2024 gives December 2023.
    const std::chrono::year_month before =
        std::chrono::year_month{today.year(), today.month()} - std::chrono::months{1};
    return Period{before / 1, Date{before / std::chrono::last}};
  }
  if (name == "year") return Period{today.year() / 1 / 1, today};
  return std::nullopt;
}

int64_t DaysIn(const Period& period) {
  // The 1st to the 7th differ by 6 and make 7 days.
  return (sys_days{period.to} - sys_days{period.from}).count() + 1;
}

Period PreviousPeriodOf(const Period& period) {
  const sys_days from{period.from};
  // For 8 to 14 March, 7 days, this gives 1 to 7 March.
  return {Date{from - std::chrono::days{DaysIn(period)}}, Date{from - std::chrono::days{1}}};
}

}  // namespace tresk::report_command
