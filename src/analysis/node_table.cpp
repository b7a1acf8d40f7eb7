#include "analysis/node_table.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/dates.h"
#include "base/numeric.h"
#include "base/text.h"

namespace tresk::analysis {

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
  const int64_t base = base::SaturatedAdd(total, static_cast<int64_t>(whole));
  const bool up = fraction > 0.5 || (fraction == 0.5 && (base & 1) != 0);
  return up ? base::SaturatedAdd(base, 1) : base;
}

int32_t HeldInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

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

void AddCallFacts(NodeTableRows& table, const CallFacts& facts) {
  const std::string_view callDate(facts.callDate, facts.callDateLength);
  std::size_t row = table.RowOf(facts.nodeKey);
  if (row == 0) {
    row = table.AppendRow(facts.nodeKey);
    const int64_t today = table.todayDayNumber();
    table[row].daysCovered = HeldInt32(today - base::DayNumber(callDate, "MM-DD-YYYY") + 1);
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

}  // namespace tresk::analysis
