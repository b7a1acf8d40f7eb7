#pragma once
// The dates of calls: a call-start line's "MM-DD-YYYY" as a calendar date, and the date of the
// last call a file holds, from its end. Both modes read the same dates the same way.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tresk::analysis {

using Date = std::chrono::year_month_day;

// The date of year, month and day written in digits, when it exists in the calendar.
std::optional<Date> DateOfDigits(std::string_view year, std::string_view month,
                                 std::string_view day);

// A date written as the host writes it, "MM-DD-YYYY" (a call-start line, the clock).
std::optional<Date> ParseHostDate(std::string_view text);

// The date of a call-start line's record text ("*" and the date first); nothing for another
// line or a date that does not exist.
std::optional<Date> CallStartDate(std::string_view recordText);

// The date of the last valid call-start line in a file's last few kilobytes, where a long file
// keeps its latest calls; nothing when none stands there, or when an end-of-text mark does
// (what follows it is not text).
std::optional<Date> LastCallDateOf(const std::filesystem::path& path, std::string_view dosName);

}  // namespace tresk::analysis
