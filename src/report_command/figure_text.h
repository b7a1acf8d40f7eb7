#pragma once
// How the text format and the HTML page write a figure: fixed decimals while the digits before
// the point stay few enough to read and to hold exactly, an exponent beyond, so a figure of a
// hundred digits (a "Sending 1e100" in a log) is shown whole in a few characters, never cut.

#include <cstddef>
#include <string>

namespace tresk::report_command {

// At and above this magnitude a figure takes the exponent form.
inline constexpr double kLargestFixedFigure = 1e15;

// 12.3 with one decimal; 9.8e+96 for a figure of kLargestFixedFigure or more (the same number of
// decimals in the mantissa); never "-0.0". Empty for a value that is not finite.
std::string FigureText(double value, int decimals);

// Room for any ShortestText.
inline constexpr std::size_t kShortestTextSize = 32;

// The shortest text that reads back as value, exactly as std::to_chars(into, end, value) writes
// it, into kShortestTextSize characters; gives its end. A whole number of bytes in kilobytes (a
// multiple of 1/1024 below 2^22), which nearly every call row holds, is written without the
// general search for the shortest digits.
char* ShortestText(double value, char* into);

}  // namespace tresk::report_command
