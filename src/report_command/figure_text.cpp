#include "report_command/figure_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tresk::report_command {

namespace {

constexpr std::array<uint64_t, 11> kTens = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};

// FigureText of a whole number of 1/1024ths below 2^30 (kilobytes of whole bytes: nearly every
// figure of the nodes view), with at most ten decimals: units / 1024 is units * 5^10 / 10^10
// exactly, rounded to the decimals half to even, as the general form rounds the exact value.
// False for any other figure.
bool ExactFigureText(double value, int decimals, std::string& out) {
  constexpr double kTwoTo30 = 1073741824.0;
  if (decimals < 0 || decimals > 10 || !(std::fabs(value) < kTwoTo30)) return false;
  const double scaled = std::fabs(value) * 1024.0;  // exact: a power of two
  const auto units = static_cast<uint64_t>(scaled);
  if (static_cast<double>(units) != scaled) return false;
  const uint64_t exact = units * 9765625;  // below 2^64: units is below 2^40
  const uint64_t unit = kTens[static_cast<std::size_t>(10 - decimals)];
  uint64_t shown = exact / unit;
  const uint64_t rest = exact % unit;
  if (rest > unit / 2 || (rest == unit / 2 && rest != 0 && shown % 2 != 0)) ++shown;
  const uint64_t scale = kTens[static_cast<std::size_t>(decimals)];
  // At most a sign, ten digits, a point and ten decimals.
  char text[32];
  char* at = text;
  // A small negative figure rounds to zero: shown without its sign.
  if (value < 0.0 && shown != 0) *at++ = '-';
  at = std::to_chars(at, text + sizeof text, shown / scale).ptr;
  if (decimals > 0) {
    *at++ = '.';
    uint64_t part = shown % scale;
    for (int i = decimals; i > 0; --i, part /= 10) at[i - 1] = static_cast<char>('0' + part % 10);
    at += decimals;
  }
  out.assign(text, at);
  return true;
}

}  // namespace

std::string FigureText(double value, int decimals) {
  if (std::string exact; ExactFigureText(value, decimals, exact)) return exact;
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

// "00" to "99", so digits are written two at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The last `count` digits of value (an even count), leading zeros included, ending at `end`.
void WriteDigitPairs(uint64_t value, std::size_t count, char* end) {
  for (; count > 0; count -= 2) {
    std::memcpy(end -= 2, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
}

char* WriteWhole(uint64_t value, char* into) {
  std::size_t count = 1;
  for (uint64_t below = 10; value >= below && count < 20; below *= 10) ++count;
  char* const end = into + count;
  if (count % 2 != 0) {
    end[-1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  WriteDigitPairs(value, count - count % 2, end - count % 2);
  return end;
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
        *into++ = '.';
        WriteDigitPairs(part * 9765625, 10, into + 10);
        std::size_t count = 10;
        while (into[count - 1] == '0') --count;  // the last of part's decimals is a 5
        return into + count;
      }
    }
  }
  return std::to_chars(into, into + kShortestTextSize, value).ptr;
}

}  // namespace tresk::report_command
