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

// What a character after a figure's digits means to the figure: it joins further digits on, it
// is a digit, it makes the figure one for NumberValue (a point or an exponent letter), or it
// ends the figure.
enum class AfterDigits : uint8_t { kEnds, kBlank, kDigit, kChanges };

constexpr auto kAfterDigits = [] {
  std::array<AfterDigits, 256> kinds{};
  for (const char c : {' ', '\t', '\r', '\n'})
    kinds[static_cast<unsigned char>(c)] = AfterDigits::kBlank;
  for (char c = '0'; c <= '9'; ++c) kinds[static_cast<unsigned char>(c)] = AfterDigits::kDigit;
  for (const char c : {'.', 'E', 'e', 'D', 'd'}) {
    kinds[static_cast<unsigned char>(c)] = AfterDigits::kChanges;
  }
  return kinds;
}();

AfterDigits KindAfterDigits(char c) {
  return kAfterDigits[static_cast<unsigned char>(c)];
}

}  // namespace

// The figures of a record are almost always plain digits ("1676 seconds"): those are read here
// without building a text for strtod; anything else (sign, point, exponent, radix prefix, more
// digits than a double holds exactly) is left to NumberValue, so the value is the same.
double LeadingNumber(std::string_view text) {
  const std::size_t n = text.size();
  if (n >= 8) {
    // Nearly every figure: fewer than eight digits first, then blanks (a line end when the
    // figure ends its line) up to a character that ends it, or the end of the text. Anything
    // else is read below from the start.
    uint64_t bytes;
    std::memcpy(&bytes, text.data(), 8);
    const std::size_t count = LeadingDigitCount(bytes);
    if (count > 0 && count < 8) {
      // Nearly always one blank and then a word ("1676 seconds"): both characters are in the
      // eight bytes already read.
      const uint64_t after = bytes >> (8 * count);
      AfterDigits kind = KindAfterDigits(static_cast<char>(after));
      if (kind == AfterDigits::kBlank && count < 7) {
        kind = KindAfterDigits(static_cast<char>(after >> 8));
      }
      if (kind == AfterDigits::kEnds) return static_cast<double>(LeadingDigitsValue(bytes, count));
      std::size_t end = count;
      while (end < n && KindAfterDigits(text[end]) == AfterDigits::kBlank) ++end;
      if (end == n || KindAfterDigits(text[end]) == AfterDigits::kEnds) {
        return static_cast<double>(LeadingDigitsValue(bytes, count));
      }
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

CallFacts ReadCallFacts(std::string_view record, const RecordKeys& keys) {
  using Key = RecordKeys::Key;
  const auto& at = keys.position;
  // The number after a keyword; the whole record is read when the keyword is absent.
  auto numberAfter = [&](Key key) {
    return LeadingNumber(at[key] > 0 ? record.substr(at[key] - 1 + RecordKeys::kWords[key].size())
                                     : record);
  };
  CallFacts facts;

  // The node number rounded half to even. One beyond 16 bits keeps its full value as its key,
  // in a row of its own whose node field stays 0.
  const double nodeValue = numberAfter(RecordKeys::kAt);
  // Nearly always a whole number within 16 bits already, which needs no rounding (a call of the
  // library's rounding for each record cost 2% of a scan).
  const bool within = nodeValue >= -32768.0 && nodeValue <= 32767.0;
  if (within && static_cast<double>(static_cast<int32_t>(nodeValue)) == nodeValue) {
    facts.nodeKey = static_cast<double>(static_cast<int32_t>(nodeValue));  // never -0
  } else if (const auto within16 = base::RoundedWithin(nodeValue, -32768, 32767)) {
    facts.nodeKey = static_cast<double>(*within16);  // never -0
  } else if (std::isnan(nodeValue)) {
    facts.nodeKey = std::numeric_limits<double>::quiet_NaN();
  } else {
    facts.nodeKey = std::nearbyint(nodeValue);
  }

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
