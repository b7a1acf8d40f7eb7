#pragma once
// How the text format and the HTML page write a figure: fixed decimals while the digits before
// the point stay few enough to read and to hold exactly, an exponent beyond, so a figure of a
// hundred digits (a "Sending 1e100" in a log) is shown whole in a few characters, never cut.

#include <string>

namespace tresk::report_command {

// At and above this magnitude a figure takes the exponent form.
inline constexpr double kLargestFixedFigure = 1e15;

// 12.3 with one decimal; 9.8e+96 for a figure of kLargestFixedFigure or more (the same number of
// decimals in the mantissa); never "-0.0". Empty for a value that is not finite.
std::string FigureText(double value, int decimals);

}  // namespace tresk::report_command
