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

// Whether a character after a plain figure's digits ends it: it is no blank (which may join
// further digits on), no digit, and no point or exponent letter (which make it a figure for
// NumberValue). Nor NUL, which stands for the byte past the eight read when the eighth is a blank.
constexpr auto kEndsPlainFigure = [] {
  std::array<bool, 256> ends{};
  ends.fill(true);
  for (const char c : {'\0', ' ', '\t', '\r', '\n', '.', 'E', 'e', 'D', 'd'}) {
    ends[static_cast<unsigned char>(c)] = false;
  }
  for (char c = '0'; c <= '9'; ++c) ends[static_cast<unsigned char>(c)] = false;
  return ends;
}();

// The figure at the start of eight readable bytes when it is a plain one: 1 to 7 digits and then
// a character that ends it, or one blank and such a character ("1676 seconds", "3253 (2:250"),
// which is nearly every figure of a record; LeadingNumber gives its value. -1 for anything else.
// A byte is no digit when its offset from '0' is 10 or more: bit 7 of the offset plus 0x76 is
// then set, or bit 7 of the offset itself (which the sum may carry out, into later bytes only).
[[gnu::always_inline]] inline int64_t PlainFigure(const char* text) {
  uint64_t bytes;
  std::memcpy(&bytes, text, 8);
  const uint64_t offsets = bytes ^ 0x3030303030303030;
  const uint64_t other = ((offsets + 0x7676767676767676) | offsets) & 0x8080808080808080;
  // 8 * count + 7, for the first byte that is no digit; 64 when all eight are digits.
  const auto end = static_cast<unsigned>(std::countr_zero(other));
  const unsigned count = end / 8;
  if (count - 1 >= 7) return -1;  // no digit, or eight
  const uint64_t after = bytes >> (end - 7);
  auto next = static_cast<unsigned char>(after);
  if (next == ' ') next = static_cast<unsigned char>(after >> 8);
  if (!kEndsPlainFigure[next]) return -1;
  // The digits moved to the top with zeros below them, as LeadingDigitsValue combines them.
  uint64_t digits = offsets << (71 - end);
  digits = digits * 10 + (digits >> 8);
  return static_cast<int64_t>((((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                               (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                              32);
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

namespace {

// The plain figure after the record keyword at `position` (from 1), read in place; -1 when the
// keyword is absent or the figure is not a plain one.
[[gnu::always_inline]] inline int64_t PlainFigureAfter(std::string_view record,
                                                       std::size_t position,
                                                       std::size_t keyLength) {
  const std::size_t from = position - 1 + keyLength;
  if (position == 0 || from + 8 > record.size()) return -1;
  return PlainFigure(record.data() + from);
}

// The number after the record keyword at `position` (0 when it is absent: the whole record is
// read), as LeadingNumber of the text after it.
[[gnu::always_inline]] inline double NumberAfter(std::string_view record, std::size_t position,
                                                 std::size_t keyLength) {
  if (const int64_t plain = PlainFigureAfter(record, position, keyLength); plain >= 0) {
    return static_cast<double>(plain);
  }
  if (position == 0) return LeadingNumber(record);
  return LeadingNumber(record.substr(position - 1 + keyLength));
}

// The node number rounded half to even. One beyond 16 bits keeps its full value as its key, in a
// row of its own whose node field stays 0.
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

}  // namespace

CallFacts ReadCallFacts(std::string_view record, const RecordKeys& keys) {
  using Key = RecordKeys::Key;
  const auto& at = keys.position;
  auto numberAfter = [&](Key key) {
    return NumberAfter(record, at[key], RecordKeys::kWords[key].size());
  };
  CallFacts facts;

  // A plain figure is a whole number of at most seven digits: its own key.
  const int64_t plainNode = PlainFigureAfter(record, at[RecordKeys::kAt], 1);
  facts.nodeKey =
      plainNode >= 0 ? static_cast<double>(plainNode) : NodeKey(numberAfter(RecordKeys::kAt));

  const std::string_view callDate = record.size() > 1 ? record.substr(1, 10) : std::string_view{};
  facts.callDateLength = static_cast<uint8_t>(callDate.size());
  // Nearly always all ten, copied as one fixed block rather than by a call.
  if (callDate.size() == sizeof(facts.callDate)) {
    std::memcpy(facts.callDate, callDate.data(), sizeof(facts.callDate));
  } else if (!callDate.empty()) {
    std::memcpy(facts.callDate, callDate.data(), callDate.size());
  }

  if (at[RecordKeys::kConnectTime] > 0) {
    facts.hasConnectTime = true;
    facts.connectSeconds = numberAfter(RecordKeys::kConnectTime);
    facts.answered = at[RecordKeys::kAnswering] > 0;
  }
  if (at[RecordKeys::kSendOk] > 0 && at[RecordKeys::kReceiveOk] > 0) {
    facts.transferred = true;
    facts.sending = numberAfter(RecordKeys::kSending);
    facts.received = numberAfter(RecordKeys::kReceived);
  }
  if (at[RecordKeys::kMaxPacket] > 0) {
    facts.hasMaxPacket = true;
    facts.maxPacket = numberAfter(RecordKeys::kMaxPacket);
  }
  return facts;
}

}  // namespace tresk::analysis
