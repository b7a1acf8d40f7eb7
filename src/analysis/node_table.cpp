#include "analysis/node_table.h"

#include <cstring>
#include <limits>

#include "base/dates.h"

namespace tresk::analysis {

namespace {

int32_t HeldInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

NodeTableRows::NodeTableRows(int32_t todayDayNumber) : today_(todayDayNumber), rows_(1) {}

void NodeTableRows::Clear() {
  rows_.assign(1, NodeStats{});
  index_.Clear();
}

std::size_t NodeTableRows::RowOf(double nodeKey) const {
  return index_.Find(nodeKey);
}

std::size_t NodeTableRows::AppendRow(double nodeKey) {
  NodeStats row;
  row.nodeKey = nodeKey;
  if (nodeKey >= -32768.0 && nodeKey <= 32767.0) row.node = static_cast<int16_t>(nodeKey);
  rows_.push_back(std::move(row));
  const std::size_t number = rows_.size() - 1;
  index_.Slot(nodeKey) = static_cast<uint32_t>(number);
  return number;
}

namespace {

// Compared in line: a call of the library's comparison costs more than ten bytes do.
bool SameText(const std::string& text, std::string_view bytes) {
  if (text.size() != bytes.size()) return false;
  if (bytes.size() == 10) {
    // A call's date, nearly always: eight bytes and two.
    uint64_t a;
    uint64_t b;
    uint16_t c;
    uint16_t d;
    std::memcpy(&a, text.data(), 8);
    std::memcpy(&b, bytes.data(), 8);
    std::memcpy(&c, text.data() + 8, 2);
    std::memcpy(&d, bytes.data() + 8, 2);
    return a == b && c == d;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (text[i] != bytes[i]) return false;
  }
  return true;
}

}  // namespace

void AddCallFacts(NodeTableRows& table, const CallFacts& facts) {
  AddCallFacts(table, facts, 0);
}

std::size_t AppendRowOfFirstCall(NodeTableRows& table, double nodeKey, std::string_view callDate) {
  const std::size_t row = table.AppendRow(nodeKey);
  const int64_t today = table.todayDayNumber();
  table.RowOfCall(row).daysCovered = HeldInt32(today - base::DayNumber(callDate, "MM-DD-YYYY") + 1);
  return row;
}

namespace {

// The row of a node met for the first time, and a date other than the row's last: out of line,
// so the usual call's fold keeps its few values in registers.
[[gnu::noinline]] std::size_t AppendRowOfCall(NodeTableRows& table, const CallFacts& facts) {
  return AppendRowOfFirstCall(table, facts.nodeKey,
                              std::string_view(facts.callDate, facts.callDateLength));
}

[[gnu::noinline]] void SetLastCall(NodeStats& stats, std::string_view callDate) {
  stats.lastCall.assign(callDate);
}

}  // namespace

void AddCallFacts(NodeTableRows& table, const CallFacts& facts, std::size_t knownRow) {
  const std::string_view callDate(facts.callDate, facts.callDateLength);
  std::size_t row = knownRow != 0 ? knownRow : table.RowOf(facts.nodeKey);
  if (row == 0) row = AppendRowOfCall(table, facts);
  NodeStats& stats = table.RowOfCall(row);
  // A node's calls mostly come on the same day: a comparison is cheaper than a copy.
  if (!SameText(stats.lastCall, callDate)) SetLastCall(stats, callDate);
  AddCall(stats, facts);
  // The latest record read that carries a packet figure gives it.
  if (facts.hasMaxPacket) {
    stats.maxPacket =
        facts.wholeFigures ? static_cast<int64_t>(facts.maxPacket) : RoundedInt64(facts.maxPacket);
  }
}

void AddCallRecord(NodeTableRows& table, std::string_view record, const RecordKeys& keys) {
  AddCallFacts(table, ReadCallFacts(record, keys));
}

}  // namespace tresk::analysis
