/*
 * Builds the warnings about calls the day window leaves out, from the archived logs and a callback
 * that tells whether a day file is present. Two cases are checked in turn: days asked for that
 * fall before 1 January, which give at most one warning, and day files filed before the window
 * whose latest call lies inside it, which give one warning per file. Each warning names a report
 * command reaching back to the first date concerned.
 */
#include "classic/window_warnings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "analysis/log_files.h"
#include "base/text.h"

namespace tresk::classic {

namespace {

using analysis::Date;
using std::chrono::days;
using std::chrono::sys_days;

std::string HostDate(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

// The days from `from` to today, as the report mode takes them.
std::string ReportCommand(Date from, Date today) {
  const auto count = (sys_days{today} - sys_days{from}).count();
  return "tresk report --days " + std::to_string(count);
}

}  // namespace

std::vector<std::string> WindowWarnings(const std::vector<ArchivedLog>& logs,
                                        std::string_view todayText, int16_t daysOption,
                                        const DayWindow& window, const DayFilePresent& present) {
  std::vector<std::string> warnings;
  const std::optional<Date> today = analysis::ParseHostDate(todayText);
  // Without a readable date or a window there is nothing to compare with, so no warning is given.
  if (!today || window.Empty()) return warnings;
  const sys_days newYear{today->year() / 1 / 1};
  // Window days count from zero: firstDay 0 is 1 January.
  const Date windowStart{newYear + days{window.firstDay}};

  // Held at 1 January: the days asked for before it.
  if (daysOption > window.lastDay) {
    // On 4 January, DAYS=7 gives 28 December.
    const Date asked{sys_days{*today} - days{daysOption}};
    // Two year digits name a day file: a century back they name this year's again.
    const sys_days oldest{(today->year() - std::chrono::years{99}) / 1 / 1};
    bool hidden = std::any_of(logs.begin(), logs.end(), [&](const ArchivedLog& log) {
      return log.lastCall && *log.lastCall >= asked && *log.lastCall < Date{newYear};
    });
    // The callback is asked only when no log has settled it, and the first day file found ends the
    // search.
    for (sys_days day = std::max(sys_days{asked}, oldest); !hidden && day < newYear;
         day += days{1}) {
      hidden = present(analysis::DayFileNameOf(Date{day}));
    }
    if (hidden) {
      warnings.push_back("DAYS=" + std::to_string(daysOption) + " reaches back to " +
                         HostDate(asked) + ", but the window starts on 1 January: the day " +
                         "files of the years before hold calls of those days, which this report " +
                         "leaves out; " + ReportCommand(asked, *today) +
                         " counts them by their own date");
    }
  }

  // Filed before the window, with calls inside it: the latest call of each such day file.
  std::map<std::string, std::pair<Date, Date>> hiding;  // by upper-case name: filed, latest
  std::map<std::string, std::string> names;
  for (const ArchivedLog& log : logs) {
    const std::optional<Date> filed = analysis::ParseHostDate(log.firstCallDate);
    // A latest call on windowStart itself counts as inside; a file filed on that day does not
    // count as before it.
    if (!filed || !log.lastCall || *filed >= windowStart || *log.lastCall < windowStart) continue;
    const std::string key = base::UpperCase(log.dayFile);
    names.emplace(key, log.dayFile);
    auto [entry, fresh] = hiding.emplace(key, std::pair{*filed, *log.lastCall});
    // Several logs can go to one day file: the first one's filing date stays and the latest call
    // wins.
    if (!fresh) entry->second.second = std::max(entry->second.second, *log.lastCall);
  }
  for (const auto& [key, dates] : hiding) {
    warnings.push_back(names[key] + " is filed under " + HostDate(dates.first) +
                       ", before the window, but holds calls up to " + HostDate(dates.second) +
                       ", which this report leaves out; " + ReportCommand(windowStart, *today) +
                       " counts them by their own date");
  }
  return warnings;
}

}  // namespace tresk::classic
