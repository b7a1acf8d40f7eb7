#pragma once
// The host's network logs and the day files the archive copies them into, named after the day
// of each log's first call; the classic archive and the report mode name them alike.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tresk::analysis {

// How many logs the host keeps: network.log, then netlog.1 to netlog.3.
inline constexpr int kLogCount = 4;

// The logs in the order they are copied; a later one wins a day shared with an earlier one.
std::string LogName(int order);

// The day-file name part "netlog<yy>.<ddd>" of a call-start line, or nothing when the line's
// year characters could make the name point elsewhere than a file of the data directory.
std::optional<std::string> DayFileOfCallLine(std::string_view callLine);

// The day file a date's calls are archived in: netlog<yy>.<ddd>, ddd from 000 for 1 January.
std::string DayFileNameOf(std::chrono::year_month_day date);

}  // namespace tresk::analysis
