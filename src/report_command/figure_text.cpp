#include "report_command/figure_text.h"

#include <charconv>
#include <cmath>

namespace tresk::report_command {

std::string FigureText(double value, int decimals) {
  if (!std::isfinite(value)) return "";
  if (value == 0.0) value = 0.0;  // no "-0.0"
  const std::chars_format form = std::fabs(value) < kLargestFixedFigure
                                     ? std::chars_format::fixed
                                     : std::chars_format::scientific;
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, form, decimals);
  if (error != std::errc()) return "";
  std::string out(text, end);
  // A small negative figure rounds to zero: shown without its sign.
  if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') out.erase(0, 1);
  return out;
}

}  // namespace tresk::report_command
