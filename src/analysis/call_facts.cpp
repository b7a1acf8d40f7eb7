#include "analysis/call_facts.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "analysis/keyword_set.h"
#include "base/numeric.h"
#include "base/text.h"

namespace tresk::analysis {

namespace {

// The record keywords after "@" (which memchr finds faster), in their order.
const KeywordSet& WordKeys() {
  static const KeywordSet keys{std::span(RecordKeys::kWords).subspan(1)};
  return keys;
}

}  // namespace

RecordKeys FindRecordKeys(std::string_view record) {
  RecordKeys keys;
  if (const void* at = record.empty() ? nullptr : std::memchr(record.data(), '@', record.size())) {
    keys.position[RecordKeys::kAt] =
        static_cast<std::size_t>(static_cast<const char*>(at) - record.data()) + 1;
  }
  WordKeys().FirstPositions(record, keys.position.data() + 1);
  return keys;
}

namespace {

// How many of the eight characters in `bytes` (the first in the lowest byte) are digits before
// the first that is not. A digit's byte has 3 as its high half, and keeps it when 6 is added; a
// carry out of a byte of 0xFA or more changes only later bytes, which follow a non-digit anyway.
std::size_t LeadingDigitCount(uint64_t bytes) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  const uint64_t shape = (bytes & kHigh) | (((bytes + 0x0606060606060606) & kHigh) >> 4);
  const uint64_t other = shape ^ 0x3333333333333333;
  const uint64_t nonzero =
      (((other & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | other) & 0x8080808080808080;
  return nonzero == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(nonzero)) / 8;
}

// The value of the first `count` characters of `bytes`, all digits: moved to the top with zeros
// below them, they are eight digits with leading zeros, combined in pairs, fours and eights.
uint64_t LeadingDigitsValue(uint64_t bytes, std::size_t count) {
  if (count == 0) return 0;
  uint64_t digits = (bytes - 0x3030303030303030) << (8 * (8 - count));
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

}  // namespace

// The figures of a record are almost always plain digits ("1676 seconds"): those are read here
// without building a text for strtod; anything else (sign, point, exponent, radix prefix, more
// digits than a double holds exactly) is left to NumberValue, so the value is the same.
double LeadingNumber(std::string_view text) {
  const std::size_t n = text.size();
  if (n >= 8) {
    if (const int64_t plain = PlainFigure(text.data()); plain >= 0) {
      return static_cast<double>(plain);
    }
  }
  auto skipped = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < n && skipped(text[i])) ++i;
  if (i == n || text[i] < '0' || text[i] > '9') {
    if (i < n && (text[i] == '+' || text[i] == '-' || text[i] == '.' || text[i] == '&')) {
      return base::NumberValue(text);
    }
    return 0.0;
  }
  int64_t value = 0;
  int digits = 0;
  if (n - i >= 8) {
    // The usual figure: its digits read eight bytes at a time, without a branch per digit.
    uint64_t bytes;
    std::memcpy(&bytes, text.data() + i, 8);
    const std::size_t count = LeadingDigitCount(bytes);
    value = static_cast<int64_t>(LeadingDigitsValue(bytes, count));
    digits = static_cast<int>(count);
    i += count;
  }
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return base::NumberValue(text);
      value = value * 10 + (c - '0');
    } else if (!skipped(c)) {
      break;
    }
  }
  if (i < n) {
    const char c = base::FoldCase(text[i]);
    if (c == '.' || c == 'E' || c == 'D') return base::NumberValue(text);
  }
  return static_cast<double>(value);
}

double NodeKey(double nodeValue) {
  // Nearly always a whole number within 16 bits already, which needs no rounding (a call of the
  // library's rounding for each record cost 2% of a scan).
  const bool within = nodeValue >= -32768.0 && nodeValue <= 32767.0;
  if (within && static_cast<double>(static_cast<int32_t>(nodeValue)) == nodeValue) {
    return static_cast<double>(static_cast<int32_t>(nodeValue));  // never -0
  }
  if (const auto within16 = base::RoundedWithin(nodeValue, -32768, 32767)) {
    return static_cast<double>(*within16);  // never -0
  }
  if (std::isnan(nodeValue)) return std::numeric_limits<double>::quiet_NaN();
  return std::nearbyint(nodeValue);
}

}  // namespace tresk::analysis
