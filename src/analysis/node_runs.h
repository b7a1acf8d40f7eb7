#pragma once
// The calls of one chunk folded by node on the thread that read them, where the order of the
// calls does not change the sums: the rest of the fold (the rows' order, a node's first and last
// call, its packet figure) needs only each node's first and last call, which a run keeps.
//
// A call whose figures are whole numbers from 0 to below 2^32 (AddsInAnyOrder) adds the same to
// a count in any order: its seconds add as whole numbers (held at the top of the 64-bit range,
// which adding numbers of one sign reaches in any order alike), and its kilobytes are a whole
// number of 1/1024ths, which a double sums exactly while the sum stays below 2^43. So a node's
// such calls in a chunk are summed into one run, and the run is added to the node's row at
// once (TakesRunExactly: while the row's kilobytes are whole 1/1024ths below 2^42). Any other
// call of the node, and every later one of the chunk, is kept as it is and folded alone, in
// file order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/call_fold.h"
#include "analysis/node_index.h"
#include "analysis/node_table.h"

namespace tresk::analysis {

// Whether adding this call's figures to a count gives the same whatever calls of this kind are
// added before and after it: all are whole numbers from 0 to below 2^32 (-0 among them).
template <FoldedCall Call>
bool AddsInAnyOrder(const Call& call) {
  constexpr double kTwoTo32 = 4294967296.0;
  auto whole = [](double value) {
    return value >= 0.0 && value < kTwoTo32 &&
           static_cast<double>(static_cast<int64_t>(value)) == value;
  };
  if (call.hasConnectTime && !whole(call.connectSeconds)) return false;
  return !call.transferred || (whole(call.sending) && whole(call.received));
}

// Whether totals of such calls, `run`, added to `into` at once (AddTotals) give what adding
// the calls one by one gives: both counts' kilobytes are whole 1/1024ths below 2^42, so every
// sum on the way is exact.
bool TakesRunExactly(const CallTotals& into, const CallTotals& run);

// A node's calls of one chunk that add in any order, summed: what they give its row.
struct NodeRun {
  CallTotals totals;
  double nodeKey = 0.0;
  int64_t maxPacket = 0;  // of the latest call that carried one (RoundedInt64), if any did
  bool hasMaxPacket = false;
  uint8_t firstDateLength = 0;
  uint8_t lastDateLength = 0;
  char firstDate[10] = {};  // the run's first call's date: the row's when the node is new
  char lastDate[10] = {};   // its last call's
};

// The calls of one chunk, in file order, as runs by node and the calls folded alone. A cache line
// or more of its own: the worker adding to it writes it with every call, and the runs of other
// workers' chunks lie beside it.
class alignas(64) NodeRuns {
 public:
  // The next call in file order. `open` gives each node's run in this chunk (its number + 1, or
  // kAlone once the node's calls are folded alone): empty before the chunk's first call, and
  // emptied again by Close. A call is summed once the next is added, its node's place in the
  // index fetched meanwhile: summing is bound by fetching it, which the read blocks push out.
  void Add(const CallFacts& facts, NodeIndex& open);
  // Sums the calls still waiting and empties `open` of this chunk's nodes, once every call is
  // added; on the same thread.
  void Close(NodeIndex& open);
  // Calls added.
  std::size_t size() const { return calls_; }
  // Empties the runs, their memory kept.
  void Clear();
  // The calls of `from` (Closed), in this one's memory.
  void CopyOf(const NodeRuns& from);

  // Whether every run can be added to the rows the table holds now (TakesRunExactly).
  bool FitTable(const NodeTableRows& table) const;
  // The runs and the calls folded alone into the table, in file order: the same table as
  // AddCallFacts of every call in turn, when FitTable gave true just before.
  void FoldInto(NodeTableRows& table) const;

 private:
  void Sum(const CallFacts& facts, NodeIndex& open);

  static constexpr uint32_t kAlone = ~uint32_t{0};
  static constexpr uint32_t kAloneBit = uint32_t{1} << 31;
  std::vector<NodeRun> runs_;
  std::vector<CallFacts> alone_;
  // What to fold, in the order the runs began and the calls alone came: a run's number, or
  // kAloneBit | the number of a call alone.
  std::vector<uint32_t> order_;
  std::size_t calls_ = 0;
  CallFacts waitingCall_;  // the call added last, not yet summed, when waiting_
  bool waiting_ = false;
};

}  // namespace tresk::analysis
