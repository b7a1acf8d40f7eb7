#include "analysis/node_runs.h"

#include <cstring>
#include <string_view>

namespace tresk::analysis {

namespace {

// Kilobytes that are whole 1/1024ths below 2^42: sums of two such stay exact (below 2^43).
bool ExactKilobytes(double kb) {
  constexpr double kTwoTo42 = 4398046511104.0;
  if (!(kb > -kTwoTo42 && kb < kTwoTo42)) return false;
  const double units = kb * 1024.0;  // exact, a power of two; below 2^52, so the cast is too
  return static_cast<double>(static_cast<int64_t>(units)) == units;
}

}  // namespace

bool TakesRunExactly(const CallTotals& into, const CallTotals& run) {
  return ExactKilobytes(into.kbSent) && ExactKilobytes(into.kbReceived) &&
         ExactKilobytes(run.kbSent) && ExactKilobytes(run.kbReceived);
}

void NodeRuns::Add(const CallFacts& facts, NodeIndex& open) {
  ++calls_;
  open.Prefetch(facts.nodeKey);
  if (waiting_) Sum(waitingCall_, open);
  waitingCall_ = facts;
  waiting_ = true;
}

void NodeRuns::Sum(const CallFacts& facts, NodeIndex& open) {
  uint32_t& place = open.Slot(facts.nodeKey);
  uint32_t slot = place;
  if (slot == 0) {
    // The node's first call of the chunk begins its run, or is folded alone.
    if (!AddsInAnyOrder(facts)) {
      place = kAlone;
    } else {
      NodeRun& run = runs_.emplace_back();
      run.nodeKey = facts.nodeKey;
      run.firstDateLength = facts.callDateLength;
      std::memcpy(run.firstDate, facts.callDate, sizeof run.firstDate);
      order_.push_back(static_cast<uint32_t>(runs_.size() - 1));
      place = static_cast<uint32_t>(runs_.size());
    }
    slot = place;
  } else if (slot != kAlone && !AddsInAnyOrder(facts)) {
    // From here on the node's calls of this chunk are folded alone, after its run.
    place = kAlone;
    slot = kAlone;
  }
  if (slot == kAlone) {
    order_.push_back(kAloneBit | static_cast<uint32_t>(alone_.size()));
    alone_.push_back(facts);
    return;
  }
  NodeRun& run = runs_[slot - 1];
  AddCall(run.totals, facts);
  run.lastDateLength = facts.callDateLength;
  std::memcpy(run.lastDate, facts.callDate, sizeof run.lastDate);
  if (facts.hasMaxPacket) {
    run.hasMaxPacket = true;
    run.maxPacket = RoundedInt64(facts.maxPacket);
  }
}

void NodeRuns::Close(NodeIndex& open) {
  if (waiting_) Sum(waitingCall_, open);
  waiting_ = false;
  // A node beyond 16 bits keeps its place in the index once met: the index is emptied whole
  // then, so it holds no more than one chunk's nodes.
  auto large = [](double nodeKey) { return !(nodeKey >= -32768.0 && nodeKey <= 32767.0); };
  bool anyLarge = false;
  for (const NodeRun& run : runs_) anyLarge = anyLarge || large(run.nodeKey);
  for (const CallFacts& facts : alone_) anyLarge = anyLarge || large(facts.nodeKey);
  if (anyLarge) return open.Clear();
  for (const NodeRun& run : runs_) open.Slot(run.nodeKey) = 0;
  for (const CallFacts& facts : alone_) open.Slot(facts.nodeKey) = 0;
}

void NodeRuns::Clear() {
  runs_.clear();
  alone_.clear();
  order_.clear();
  calls_ = 0;
  waiting_ = false;
}

void NodeRuns::CopyOf(const NodeRuns& from) {
  runs_.assign(from.runs_.begin(), from.runs_.end());
  alone_.assign(from.alone_.begin(), from.alone_.end());
  order_.assign(from.order_.begin(), from.order_.end());
  calls_ = from.calls_;
}

bool NodeRuns::FitTable(const NodeTableRows& table) const {
  for (const NodeRun& run : runs_) {
    const std::size_t row = table.RowOf(run.nodeKey);
    if (!TakesRunExactly(table[row], run.totals)) return false;  // row 0 stays zero
  }
  return true;
}

void NodeRuns::FoldInto(NodeTableRows& table) const {
  for (const uint32_t item : order_) {
    if ((item & kAloneBit) != 0) {
      AddCallFacts(table, alone_[item & ~kAloneBit]);
      continue;
    }
    const NodeRun& run = runs_[item];
    std::size_t row = table.RowOf(run.nodeKey);
    if (row == 0) {
      row = AppendRowOfFirstCall(table, run.nodeKey,
                                 std::string_view(run.firstDate, run.firstDateLength));
    }
    NodeStats& stats = table.RowOfCall(row);
    const std::string_view lastDate(run.lastDate, run.lastDateLength);
    if (stats.lastCall != lastDate) stats.lastCall.assign(lastDate);
    AddTotals(stats, run.totals);
    if (run.hasMaxPacket) stats.maxPacket = run.maxPacket;
  }
}

}  // namespace tresk::analysis
