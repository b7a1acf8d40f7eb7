#pragma once
// What `tresk report` finds over a period: every view's rows, folded from the same call facts in
// one pass. The text, CSV, TSV, JSON and HTML writers only read these; none computes a figure of
// its own beyond the rates derived below.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_fold.h"
#include "analysis/call_rates.h"

namespace tresk::report_command {

using Date = std::chrono::year_month_day;

// The period asked for, both days included.
struct Period {
  Date from{};
  Date to{};
};

// What was read, shown above every view.
struct ReportHeader {
  std::string host;  // the main directory, as given (--host or the current directory)
  Period period;
  // Every file read, in the order read, as the host names them (DOS names).
  std::vector<std::string> files;
  // Days of the period with neither a day file nor a call in the files read (of the nodes
  // asked for): the days of which nothing is known.
  std::vector<Date> daysWithoutFile;
  // Days without a day file whose calls were all read from the current logs: not archived yet.
  std::vector<Date> daysOnlyInLogs;
  // Call records of the files read that carry no valid call date: counted here, never in a row.
  int64_t undatedRecords = 0;
  // Dated records of the period whose "@" is followed by no node number of 1 or more: counted
  // here, never in a row.
  int64_t recordsWithoutNode = 0;
};

// One node over the period: its calls folded by the rules of the classic table
// (analysis::AddCall), and the dates of its first and last call.
struct NodeRow : analysis::CallTotals {
  int64_t node = 0;
  Date firstCall{};
  Date lastCall{};
  // The "Max Packet: " value of the node's latest call that carried one.
  std::optional<int64_t> maxPacket;
};

// Derived figures, the classic table's own; empty where the divisor is 0.
using analysis::FailureRate;
using analysis::NetCps;
using analysis::ShareOfCost;

// Failed calls of one node whose last line (without the dropped columns) reads the same once
// every run of digits is masked: "Connect Time 12 seconds" and "Connect Time 40 seconds" are
// one group, "Connect Time # seconds".
struct LastLineGroup {
  std::string pattern;
  int64_t calls = 0;
  std::string latest;  // the group's latest line, as the host wrote it
  Date latestDate{};
};

// Failed calls of one node by kind. The first three split the failures (every failed call is
// in exactly one of them); noConnectTime counts the failed calls whose record has no
// "Connect Time " at all, across those three.
struct FailureRow {
  int64_t node = 0;
  int64_t calls = 0;
  int64_t failures = 0;
  int64_t noSendOk = 0;     // "Receive OK" but no "Send OK"
  int64_t noReceiveOk = 0;  // "Send OK" but no "Receive OK"
  int64_t neither = 0;      // neither of them
  int64_t noConnectTime = 0;
  std::optional<Date> lastFailure;
  // The failed calls grouped by how they ended, most frequent first (filled when the scan
  // kept the calls' lines), and those that came after the groups were full.
  std::vector<LastLineGroup> lastLines;
  int64_t lastLinesNotGrouped = 0;
};

// The calls of one day (of all nodes, or of one), folded as a node's are.
using DayFigures = analysis::CallTotals;

struct DayNodeFigures {
  int64_t node = 0;
  DayFigures figures;
};

// One date of the period; every date from `from` to `to` has a row, in order.
struct DayRow {
  Date date{};
  bool hasDayFile = false;  // a day file of this date exists
  DayFigures figures;
  // The same per node that called that day, in ascending node order.
  std::vector<DayNodeFigures> byNode;
  bool readFromDayFile = false;  // a call of this date was read from a day file (any date's)
};

// Calls of one node by the hour of day of the call-start line's "HH:MM".
struct HourRow {
  int64_t node = 0;
  std::array<int64_t, 24> calls{};
  int64_t noTime = 0;  // calls whose start line carries no time
};

// One call of the period, as its record states it, with where it starts in its file and, for a
// failed call, the lines the host wrote for it (the calls view; see call_rows.h).
struct CallRow {
  Date date{};
  int16_t minute = -1;  // of the day, from the call-start line's "HH:MM"; -1 when it has none
  int64_t node = 0;
  bool answered = false;  // "Answering" stands in the record
  // The "Sending " and "Received " amounts over 1024, failed call or not; empty when the
  // record has no such amount.
  std::optional<double> kbSent;
  std::optional<double> kbReceived;
  bool sendOk = false;
  bool receiveOk = false;
  bool failed = false;  // no "Send OK" or no "Receive OK": the classic table's failure
  std::optional<int64_t> connectSeconds;
  std::optional<int64_t> maxPacket;
  std::string_view file;  // as the host names it; lives as long as the scan's sources
  uint64_t line = 0;      // where the call starts, from 1
  // Failed calls only: the call's lines as the host wrote them, each ended by "\n", and how
  // many lines of it were not kept (analysis::kMostKeptLines, kMostKeptBytes).
  std::string logLines;
  uint64_t logLinesCut = 0;
};

// The period of the same length just before another, and its nodes.
struct PreviousResults {
  Period period;
  std::vector<NodeRow> nodes;  // ascending node order
  NodeRow totals;
};

// Every view of one period. Rows are in ascending node order (days in date order); views
// that sort or restrict (--sort, --top, --node) do so on copies.
struct ReportResults {
  ReportHeader header;
  std::vector<NodeRow> nodes;
  NodeRow totals;  // sums over `nodes`; node 0; first and last call over all nodes
  std::vector<FailureRow> failures;
  std::vector<DayRow> days;
  std::vector<HourRow> hours;

  // Filled by the scan that reads the calls' lines (ScanHostCalls), as asked:
  // the latest failed calls in time order, and how many earlier ones were left out;
  std::vector<CallRow> latestFailedCalls;
  int64_t failedCallsLeftOut = 0;
  // the previous period, for comparisons and link health;
  std::optional<PreviousResults> previous;
  // each node's last completed call (both "OK"s) over both periods.
  std::map<int64_t, Date> lastCompletedCall;
};

}  // namespace tresk::report_command
