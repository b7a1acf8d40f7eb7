#include "analysis/node_table.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/keyword_set.h"
#include "base/dates.h"
#include "base/numeric.h"
#include "base/text.h"

namespace tresk {

NodeTableRows::NodeTableRows(int32_t todayDayNumber) : today_(todayDayNumber), rows_(1) {}

void NodeTableRows::Clear() {
  rows_.assign(1, NodeStats{});
  smallRows_.clear();
  index_.clear();
}

namespace {

uint64_t KeyBits(double nodeKey) {
  return std::bit_cast<uint64_t>(nodeKey);
}

constexpr double kTwoTo52 = 4503599627370496.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

int64_t SaturatedAdd(int64_t a, int64_t b) {
  if (b > 0 && a > kInt64Max - b) return kInt64Max;
  if (b < 0 && a < kInt64Min - b) return kInt64Min;
  return a + b;
}

// An integral double to int64, held at the nearest end of the range.
int64_t HeldInt64(double integral) {
  if (integral >= kTwoTo63) return kInt64Max;
  if (integral < -kTwoTo63) return kInt64Min;
  return static_cast<int64_t>(integral);
}

// The number rounded half to even and held within 64 bits; a value that is not a number is 0.
int64_t HeldRounded(double value) {
  if (std::isnan(value)) return 0;
  return HeldInt64(std::nearbyint(value));
}

// total + value, rounded half to even as a whole (the sum is rounded, not the value). Within
// 2^52 this is the double sum the host's tools compute; beyond, the exact sum, held at the
// nearest end of the 64-bit range. A value that is not a number adds nothing.
int64_t SumRounded(int64_t total, double value) {
  if (std::isnan(value)) return total;
  const double wideTotal = static_cast<double>(total);
  if (std::fabs(wideTotal) <= kTwoTo52 && std::fabs(value) <= kTwoTo52) {
    return static_cast<int64_t>(std::nearbyint(wideTotal + value));
  }
  if (std::isinf(value)) return value > 0 ? kInt64Max : kInt64Min;
  const double whole = std::floor(value);
  const double fraction = value - whole;  // exact: a double beyond 2^52 has no fraction
  if (whole >= kTwoTo63 || whole < -kTwoTo63) return value > 0 ? kInt64Max : kInt64Min;
  const int64_t base = SaturatedAdd(total, static_cast<int64_t>(whole));
  const bool up = fraction > 0.5 || (fraction == 0.5 && (base & 1) != 0);
  return up ? SaturatedAdd(base, 1) : base;
}

int32_t HeldInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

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
  auto skipped = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && skipped(text[i])) ++i;
  if (i == n || text[i] < '0' || text[i] > '9') {
    if (i < n && (text[i] == '+' || text[i] == '-' || text[i] == '.' || text[i] == '&')) {
      return NumberValue(text);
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
      if (++digits > 15) return NumberValue(text);
      value = value * 10 + (c - '0');
    } else if (!skipped(c)) {
      break;
    }
  }
  if (i < n) {
    const char c = FoldCase(text[i]);
    if (c == '.' || c == 'E' || c == 'D') return NumberValue(text);
  }
  return static_cast<double>(value);
}

std::optional<std::size_t> NodeTableRows::SmallSlot(double nodeKey) {
  if (!(nodeKey >= -32768.0 && nodeKey <= 32767.0)) return std::nullopt;
  const auto node = static_cast<int32_t>(nodeKey);
  // Exactly the key of that node: no fraction, not -0.
  if (KeyBits(static_cast<double>(node)) != KeyBits(nodeKey)) return std::nullopt;
  return static_cast<std::size_t>(node + 32768);
}

std::size_t NodeTableRows::RowOf(double nodeKey) const {
  if (const auto slot = SmallSlot(nodeKey)) return smallRows_.empty() ? 0 : smallRows_[*slot];
  const auto found = index_.find(KeyBits(nodeKey));
  return found == index_.end() ? 0 : found->second;
}

std::size_t NodeTableRows::AppendRow(double nodeKey) {
  NodeStats row;
  row.nodeKey = nodeKey;
  if (nodeKey >= -32768.0 && nodeKey <= 32767.0) row.node = static_cast<int16_t>(nodeKey);
  rows_.push_back(std::move(row));
  const std::size_t number = rows_.size() - 1;
  if (const auto slot = SmallSlot(nodeKey)) {
    if (smallRows_.empty()) smallRows_.assign(65536, 0);
    smallRows_[*slot] = static_cast<uint32_t>(number);
  } else {
    index_.emplace(KeyBits(nodeKey), number);
  }
  return number;
}

void AddCallRecord(NodeTableRows& table, std::string_view record) {
  AddCallRecord(table, record, FindRecordKeys(record));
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
  if (const auto within16 = RoundedWithin(nodeValue, -32768, 32767)) {
    facts.nodeKey = static_cast<double>(*within16);  // never -0
  } else if (std::isnan(nodeValue)) {
    facts.nodeKey = std::numeric_limits<double>::quiet_NaN();
  } else {
    facts.nodeKey = std::nearbyint(nodeValue);
  }

  const std::string_view callDate = record.size() > 1 ? record.substr(1, 10) : std::string_view{};
  facts.callDateLength = static_cast<uint8_t>(callDate.size());
  if (!callDate.empty()) std::memcpy(facts.callDate, callDate.data(), callDate.size());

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

void AddCallFacts(NodeTableRows& table, const CallFacts& facts) {
  const std::string_view callDate(facts.callDate, facts.callDateLength);
  std::size_t row = table.RowOf(facts.nodeKey);
  if (row == 0) {
    row = table.AppendRow(facts.nodeKey);
    const int64_t today = table.todayDayNumber();
    table[row].daysCovered = HeldInt32(today - DayNumber(callDate, "MM-DD-YYYY") + 1);
  }
  NodeStats& stats = table[row];
  stats.lastCall.assign(callDate);
  stats.calls += 1;

  if (facts.hasConnectTime) {
    stats.connectTime = SumRounded(stats.connectTime, facts.connectSeconds);
    if (!facts.answered) stats.outboundTime = SumRounded(stats.outboundTime, facts.connectSeconds);
  }

  if (facts.transferred) {
    stats.kbSent += facts.sending / 1024.0;
    stats.kbReceived += facts.received / 1024.0;
  } else {
    stats.failures += 1;
  }

  if (facts.hasMaxPacket) stats.maxPacket = HeldRounded(facts.maxPacket);
}

int64_t AddRounded(int64_t total, double value) {
  return SumRounded(total, value);
}

int64_t RoundedInt64(double value) {
  return HeldRounded(value);
}

void AddCallRecord(NodeTableRows& table, std::string_view record, const RecordKeys& keys) {
  AddCallFacts(table, ReadCallFacts(record, keys));
}

}  // namespace tresk
