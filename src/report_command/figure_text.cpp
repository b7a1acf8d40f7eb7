#include "report_command/figure_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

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

namespace {

char* WriteWhole(uint64_t value, char* into) {
  char digits[20];
  char* at = digits + sizeof digits;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const auto count = static_cast<std::size_t>(digits + sizeof digits - at);
  for (std::size_t i = 0; i < count; ++i) into[i] = at[i];
  return into + count;
}

}  // namespace

char* ShortestText(double value, char* into) {
  // Below 2^22 a multiple of 1/1024 is held exactly and its exact decimals, ending in a 5, are
  // its shortest: a text with a decimal fewer lies at least 5e-10 away, more than half the
  // spacing of the values there; and the fixed form is never longer than the exponent form (a
  // tie below 0.001 goes to the fixed one too). A whole figure of 100000 or more may be shorter
  // with an exponent ("1e+05"): left to the general search.
  constexpr double kLimit = 4194304.0;
  if (value >= 0.0 && value < kLimit && !std::signbit(value)) {
    const double scaled = value * 1024.0;  // exact: a power of two
    const auto units = static_cast<uint64_t>(scaled);
    if (static_cast<double>(units) == scaled) {
      const uint64_t whole = units >> 10;
      const uint64_t part = units & 1023;
      if (part != 0 || whole < 100000) {
        into = WriteWhole(whole, into);
        if (part == 0) return into;
        // part / 1024 is part * 5^10 / 10^10: ten decimals, the trailing zeros dropped.
        uint64_t decimals = part * 9765625;
        int count = 10;
        while (decimals % 10 == 0) {
          decimals /= 10;
          --count;
        }
        *into++ = '.';
        for (int i = count - 1; i >= 0; --i) {
          into[i] = static_cast<char>('0' + decimals % 10);
          decimals /= 10;
        }
        return into + count;
      }
    }
  }
  return std::to_chars(into, into + kShortestTextSize, value).ptr;
}

}  // namespace tresk::report_command
