#pragma once
// The parts of the HTML page, each written from the view results alone, in the order the page
// shows them.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "report_command/link_health.h"
#include "report_command/view_results.h"

namespace tresk::report_command::html {

// Host, period, files read, days without a file, undated records; the links to the parts, the
// attention section's first when the page has one.
void WriteHeader(const ReportResults& results, bool attention, std::ostream& out);
// Whether the page opens with the attention section: a node needs attention, or days of the
// period have neither a day file nor a call.
bool HasAttentionSection(const HealthFindings& findings);
// The health view's findings: the nodes that need attention with the reasons, and the days
// without a day file or a call; nothing when there are none.
void WriteAttention(const ReportResults& results, const HealthFindings& findings,
                    const HealthLimits& limits, std::ostream& out);
// kB sent and received per day stacked by node, with the day's calls and failed calls.
void WriteTrafficChart(const ReportResults& results, std::ostream& out);
// Failure rate per node, worst first, and the failed calls by kind.
void WriteFailureChart(const ReportResults& results, std::ostream& out);
// Calls per node and hour of day as a heat map.
void WriteHourMap(const ReportResults& results, std::ostream& out);
// The nodes view as a table that sorts by any column.
void WriteNodesTable(const ReportResults& results, std::ostream& out);

// The failed calls the page holds (ReportResults::latestFailedCalls), by node, latest first.
using FailedCallsByNode = std::map<int64_t, std::vector<const CallRow*>>;
FailedCallsByNode FailedCallsOfNodes(const ReportResults& results);
// What the nodes table says of them: that they open below a row, and how many were left out.
void WriteFailedCallsNote(const ReportResults& results, std::ostream& out);
// A row below the node's, spanning its columns, with the node's failed calls and the lines the
// host wrote for each folded in a <details>; nothing when it has none on the page.
void WriteFailedCallsRow(const NodeRow& node, const std::vector<const CallRow*>& calls, int columns,
                         std::ostream& out);

// A row's heading cell (th scope=row) holding text.
void RowHeading(std::ostream& out, std::string_view text);
// Table cells: the shown text, and where it does not sort as it reads, the key it sorts by
// (data-v). The texts are the page's own figures; nothing from the host passes here unescaped.
void Cell(std::ostream& out, std::string_view text);
void Cell(std::ostream& out, std::string_view text, std::string_view sortKey);
void Cell(std::ostream& out, int64_t value);

// The failure rate of a failures row, by the same rule as the nodes view's.
std::optional<double> FailureRateOf(const FailureRow& row);

}  // namespace tresk::report_command::html
