#pragma once
// The run's warnings about calls its window hides: the window stops at 1 January, and a day file
// holds the calls of later days under the day of its first call. The report stays as the
// window makes it; the warnings name the `tresk report` command that counts those calls by
// their own date.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_dates.h"
#include "classic/day_window.h"

namespace tresk::classic {

// What the archive learnt of a log it copied: facts it reads anyway (the first call line) and
// the date of the last valid call in the log's last few kilobytes, so no log is read twice.
struct ArchivedLog {
  std::string dayFile;        // the day file it went into, as the host names it
  std::string firstCallDate;  // "MM-DD-YYYY", from its first call line
  std::optional<analysis::Date> lastCall;
};

// Tells whether the data directory holds a day file (netlog<yy>.<ddd>) that is not empty.
using DayFilePresent = std::function<bool(std::string_view name)>;

// The warnings, without the program's prefix, for today's date text, DAYS= and the window:
// one when the window was held at 1 January while day files of the year before hold calls of
// the days asked for; one for each day file filed under a day before the window whose calls
// reach into it.
std::vector<std::string> WindowWarnings(const std::vector<ArchivedLog>& logs,
                                        std::string_view todayText, int16_t days,
                                        const DayWindow& window, const DayFilePresent& present);

}  // namespace tresk::classic
