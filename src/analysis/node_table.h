#pragma once
// One row of statistics per remote node met in the scanned day files, filled call record by call
// record and read once by the report.
//
// Rows are numbered from 1 in the order in which their nodes first occur; row 0 is never filled
// and stays zero, so a row number of 0 names an all-zero row. The table grows as far as the
// calls need it: a host may exchange calls with any number of nodes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/call_fold.h"
#include "analysis/call_keywords.h"
#include "analysis/node_index.h"

namespace tresk::analysis {

// The node's calls (CallTotals: calls, failures, kilobytes, connect and outbound seconds) and
// what the classic table keeps beside them.
struct NodeStats : CallTotals {
  // The remote node number: the number after the first "@", rounded half to even. A number
  // outside the 16-bit range is kept here as 0 (a row the report never prints) and told apart
  // from other nodes by nodeKey, so it never wraps onto another node.
  int16_t node = 0;
  // Days from the node's first record in the scan to today, both counted (0 for a record dated
  // tomorrow, negative beyond). Held at the nearest end of the 32-bit range.
  int32_t daysCovered = 0;
  // Characters 2 to 11 of the node's latest record ("MM-DD-YYYY").
  std::string lastCall;
  // The "Max Packet: " value of the latest record that carried one, held within 64 bits.
  int64_t maxPacket = 0;
  // The full node number, rounded to an integer value (never NaN, never -0). Equal to node for
  // every number within 16 bits; the identity of the row.
  double nodeKey = 0.0;
};

class NodeTableRows {
 public:
  // A table of a scan made on the day of this day number (DayNumber of today's date): a node's
  // daysCovered counts from its first record to that day. Read once per run, so a run that
  // crosses midnight keeps one date. The default, day 0, is for tables filled by hand.
  explicit NodeTableRows(int32_t todayDayNumber = 0);

  int32_t todayDayNumber() const { return today_; }

  // Number of rows in use: rows 1 to nodeCount().
  std::size_t nodeCount() const { return rows_.size() - 1; }
  // Row 0 to nodeCount(); any other number throws std::out_of_range.
  NodeStats& operator[](std::size_t row) { return rows_.at(row); }
  const NodeStats& operator[](std::size_t row) const { return rows_.at(row); }
  // A row that RowOf, Prefetch or AppendRow gave, unchecked: the fold's access to every call's row.
  NodeStats& RowOfCall(std::size_t row) { return rows_[row]; }

  // Empties the table (nodeCount 0).
  void Clear();

  // The row number of the node with this key (as NodeStats::nodeKey), 0 when there is none.
  std::size_t RowOf(double nodeKey) const;
  // Starts loading the row of the node with this key into the cache, for a call folded a few
  // calls later: folding is bound by fetching rows, not by adding. Gives RowOf(nodeKey), for
  // the fold of that call (a row once numbered keeps its number).
  std::size_t Prefetch(double nodeKey) const { return PrefetchRow(index_.Find(nodeKey)); }
  // The same for a call whose node number is a plain figure (PlainFigure), read as it is: no
  // conversion of its key.
  std::size_t PrefetchPlain(int64_t node, double nodeKey) const {
    if (node >= 0 && node <= NodeIndex::kMostWhole) {
      return PrefetchRow(index_.FindWhole(static_cast<uint32_t>(node)));
    }
    return Prefetch(nodeKey);
  }
  // Appends a zero row for a node that has none yet and gives its number.
  std::size_t AppendRow(double nodeKey);

 private:
  std::size_t PrefetchRow(std::size_t row) const {
    if (row == 0) return 0;
    const char* stats = reinterpret_cast<const char*>(&rows_[row]);
    __builtin_prefetch(stats);
    __builtin_prefetch(stats + sizeof(NodeStats) - 1);
    return row;
  }

  int32_t today_;
  std::vector<NodeStats> rows_;
  NodeIndex index_;
};

// Folds one call record (its lines joined by CR LF) into the table: finds or creates the row of
// the node after the first "@" and adds the call's connect time, volumes, failure and packet
// figure. A new row's daysCovered counts to the table's day. The keyword positions are known
// already (kept by the scan as it joined the record's lines, or FindRecordKeys of the record),
// so the record is not searched again.
void AddCallRecord(NodeTableRows& table, std::string_view record, const RecordKeys& keys);

// Appends the row of a node met for the first time, in a call of this date (characters 2 to 11
// of its record), and gives its number: its daysCovered counts from that date to the table's day.
std::size_t AppendRowOfFirstCall(NodeTableRows& table, double nodeKey, std::string_view callDate);

// AddCallRecord in two steps: what the record says (ReadCallFacts), then folding that into the
// table (AddCall, and the row's date and packet figure).
void AddCallFacts(NodeTableRows& table, const CallFacts& facts);
// The same with the node's row as RowOf gave it at some time before (0: not known, or none then).
void AddCallFacts(NodeTableRows& table, const CallFacts& facts, std::size_t knownRow);

}  // namespace tresk::analysis
