#pragma once
// The report table: the rows of the node table in ascending node order, each with the figures
// derived from its totals, between the table's header and bottom border.

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/node_table.h"
#include "platform/dos_files.h"

namespace tresk::classic_report {

// The derived figures of one row. A figure whose divisor is zero (connectSeconds 0, daysCovered 0,
// or calls 0) has no value; it is printed as "-" in its field, and the row is printed all the
// same.
struct NodeFigures {
  std::optional<double> kbSentPerDay;      // kbSent / daysCovered
  std::optional<double> kbReceivedPerDay;  // kbReceived / daysCovered
  std::optional<double> callsPerDay;       // calls / daysCovered
  std::optional<double> failureRate;       // 100.0 * (failures / calls)
  std::optional<double> netCps;            // ((kbSent + kbReceived) / connectSeconds) * 1024.0
  std::optional<double> costShare;         // 100.0 * (outboundSeconds / connectSeconds)
};

NodeFigures ComputeNodeFigures(const analysis::NodeStats& row);

// Every printable row (node 1 to 9999) in ascending node order, equal nodes in table order: the
// order in which repeated searches for the smallest printable node, each printed row's node set
// to 0 in between, give them.
std::vector<std::size_t> ReportOrder(const analysis::NodeTableRows& table);

// Writes the header, one row per node number from 1 to 9999 in ascending order, and the bottom
// border into the report file (open for output). Each printed row's node becomes 0. Rows with
// other node numbers are never printed: once no row qualifies, the rows end.
void WriteReport(platform::DosFile& report, analysis::NodeTableRows& table);

}  // namespace tresk::classic_report
