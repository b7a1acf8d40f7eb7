#include "report_command/period.h"

#include <cstdio>

namespace tresk::report_command {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

}  // namespace

std::optional<Date> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return analysis::DateOfDigits(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2));
}

std::string IsoDate(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

const std::vector<std::string>& PeriodNames() {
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
    const auto sinceMonday = (weekday - std::chrono::Monday).count();
    return Period{Date{now - days{sinceMonday}}, today};
  }
  if (name == "month") return Period{today.year() / today.month() / 1, today};
  if (name == "last-month") {
    const std::chrono::year_month before =
        std::chrono::year_month{today.year(), today.month()} - std::chrono::months{1};
    return Period{before / 1, Date{before / std::chrono::last}};
  }
  if (name == "year") return Period{today.year() / 1 / 1, today};
  return std::nullopt;
}

int64_t DaysIn(const Period& period) {
  return (sys_days{period.to} - sys_days{period.from}).count() + 1;
}

Period PreviousPeriodOf(const Period& period) {
  const sys_days from{period.from};
  return {Date{from - std::chrono::days{DaysIn(period)}}, Date{from - std::chrono::days{1}}};
}

}  // namespace tresk::report_command
