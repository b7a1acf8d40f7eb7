#pragma once
// Dates of the report mode and the periods a sysop asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_dates.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// A date written YYYY-MM-DD that exists in the calendar; nothing for anything else.
std::optional<Date> ParseIsoDate(std::string_view text);
// The same from the host's "MM-DD-YYYY" (a call-start line, the clock).
using analysis::ParseHostDate;

std::string IsoDate(Date date);

// The named periods of --period, each ending today: "today", "yesterday", "week" (Monday to
// today), "month" (the 1st to today), "last-month" (the whole month before), "year"
// (1 January to today).
std::optional<Period> NamedPeriod(std::string_view name, Date today);
const std::vector<std::string>& PeriodNames();

// The dates of a period in order, both ends included.
int64_t DaysIn(const Period& period);

// The period of the same length that ends the day before period starts (the seven days before
// a week, across 1 January as anywhere else).
Period PreviousPeriodOf(const Period& period);

}  // namespace tresk::report_command
