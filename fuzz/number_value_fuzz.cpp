// NumberValue on arbitrary text, against a plain reading of the same grammar: blanks, tabs, CR
// and LF are dropped wherever they stand; then "&H" hex digits, "&O" or "&" octal digits, or an
// optional sign, digits with an optional point, and an exponent with E or D. The leading number
// of a call record (LeadingNumber) must agree with NumberValue.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "analysis/node_table.h"
#include "base/text.h"
#include "fuzz_support.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Hex and octal: the exact value in long double (64-bit mantissa), for a tolerance check.
long double RadixReference(std::string_view text, std::size_t at, int radix) {
  long double value = 0;
  for (; at < text.size(); ++at) {
    const char c = base::FoldCase(text[at]);
    int digit;
    if (Digit(c)) {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    value = value * radix + digit;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const double value = base::NumberValue(input);
  const std::string what = Shown(input);
  FUZZ_CHECK(std::bit_cast<uint64_t>(value) == std::bit_cast<uint64_t>(base::NumberValue(input)),
             what + ": the same text gives the same value");
  FUZZ_CHECK(!std::isnan(value), what);

  std::string text;
  for (char c : input) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
  }

  if (!text.empty() && text[0] == '&') {
    std::size_t at = 1;
    int radix = 8;
    if (at < text.size() && base::FoldCase(text[at]) == 'H') {
      radix = 16;
      ++at;
    } else if (at < text.size() && base::FoldCase(text[at]) == 'O') {
      ++at;
    }
    const long double reference = RadixReference(text, at, radix);
    if (reference < 9007199254740992.0L) {
      FUZZ_CHECK(value == static_cast<double>(reference), what + ": exact below 2^53");
    } else if (reference > static_cast<long double>(DBL_MAX)) {
      FUZZ_CHECK(value >= DBL_MAX * (1 - 1e-12) || std::isinf(value), what);
    } else {
      FUZZ_CHECK(std::fabs(value - static_cast<double>(reference)) <=
                     1e-12 * static_cast<double>(reference),
                 what);
    }
  } else {
    // Sign, digits, point, digits, then the exponent only when it has digits.
    std::string number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
    bool digits = false;
    while (at < text.size() && Digit(text[at])) {
      number += text[at++];
      digits = true;
    }
    if (at < text.size() && text[at] == '.') {
      number += text[at++];
      while (at < text.size() && Digit(text[at])) {
        number += text[at++];
        digits = true;
      }
    }
    double reference = 0.0;
    if (digits) {
      if (at < text.size() &&
          (base::FoldCase(text[at]) == 'E' || base::FoldCase(text[at]) == 'D')) {
        std::size_t e = at + 1;
        std::string exponent = "e";
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) exponent += text[e++];
        const std::size_t first = e;
        while (e < text.size() && Digit(text[e])) exponent += text[e++];
        if (e > first) number += exponent;
      }
      reference = std::strtod(number.c_str(), nullptr);
    }
    FUZZ_CHECK(std::bit_cast<uint64_t>(value) == std::bit_cast<uint64_t>(reference),
               what + " reads as " + number);
  }

  // The record reader's fast path must not change any value.
  const double leading = analysis::LeadingNumber(input);
  FUZZ_CHECK(std::bit_cast<uint64_t>(leading) == std::bit_cast<uint64_t>(value),
             what + ": LeadingNumber differs from NumberValue");
  return 0;
}
