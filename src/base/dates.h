#pragma once
// The one piece of date arithmetic: a serial day count, day 1 being 1 January 1900.

#include <cstdint>
#include <string_view>

namespace tresk::base {

// Day number of a date text in the layout of the format word, "MM-DD-YYYY" or "YYMMDD" (any
// letter case). Never fails: text that does not fit gives a number all the same; an unknown
// format word gives 0. A result beyond the 32-bit range (only possible from pieces written with
// an exponent, such as a year of 9E99) is held at the nearest end of that range.
int32_t DayNumber(std::string_view dateText, std::string_view formatWord);

bool IsLeapYear(int64_t year);

}  // namespace tresk::base
