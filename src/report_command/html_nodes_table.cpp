/*
 * Writes the nodes section: a sortable table with one body per node and a footer of totals. Node
 * rows and the footer go through the same WriteFigures, so their columns cannot drift apart. Cells
 * whose shown text would sort wrongly get a separate key, which the page's sort script compares in
 * place of the text. The failed calls are looked up by node number and follow the node's own row
 * in the same body.
 */
#include <string>

#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

constexpr const char* kNoFigure = "\xE2\x80\x93";
// The node heading plus the 12 cells of WriteFigures. Adding a column means changing this, the
// table head and WriteFigures together.
constexpr int kColumns = 13;

// The cells must come in the order of the headings in WriteNodesTable, since the script finds a
// column by its position.
void WriteFigures(const NodeRow& row, std::ostream& out) {
  Cell(out, IsoDate(row.firstCall));
  Cell(out, IsoDate(row.lastCall));
  Cell(out, row.calls);
  Cell(out, row.failures);
  const std::optional<double> rate = FailureRate(row);
  Cell(out, Percent(rate), SortKey(rate));
  Cell(out, Fixed(row.kbSent, 1));
  Cell(out, Fixed(row.kbReceived, 1));
  // Sorted by the plain seconds: as text, "10:00:00" would come before "9:00:00".
  Cell(out, Duration(row.connectSeconds), std::to_string(row.connectSeconds));
  Cell(out, Duration(row.outboundSeconds), std::to_string(row.outboundSeconds));
  const std::optional<double> share = ShareOfCost(row);
  Cell(out, Percent(share), SortKey(share));
  const std::optional<double> cps = NetCps(row);
  Cell(out, cps ? Fixed(*cps, 1) : kNoFigure, SortKey(cps));
  if (row.maxPacket) {
    Cell(out, *row.maxPacket);
  } else {
    // The empty key puts the cell last in both sort directions, as SortKey does for the other
    // missing figures; without it the dash itself would be compared.
    Cell(out, kNoFigure, "");
  }
}

}  // namespace

void WriteNodesTable(const ReportResults& results, std::ostream& out) {
  out << "<section id=\"nodes\">\n<h2>Nodes</h2>\n";
  // With no nodes the totals row is left out too, and the section has to be closed here before
  // returning.
  if (results.nodes.empty()) {
    out << "<p class=\"note\">No calls in this period.</p>\n</section>\n";
    return;
  }
  out << "<p class=\"note\">One row per node over the period; a failed call adds no kB; "
         "outbound time is the connect time of the calls this host placed. Click a heading to "
         "sort.</p>\n";
  WriteFailedCallsNote(results, out);
  // Each node is a body of its own, its row and the row of its failed calls, which sort as one.
  out << "<div class=\"scroll\"><table class=\"sortable grouped nodes\"><thead><tr>"
         "<th aria-sort=\"ascending\">Node</th><th>First call</th><th>Last call</th>"
         "<th>Calls</th><th>Failures</th><th>Failure rate</th><th>kB sent</th>"
         "<th>kB received</th><th>Connect</th><th>Outbound</th><th>Share of cost</th>"
         "<th>Net CPS</th><th>Max packet</th></tr></thead>\n";
  // Gathered once before the loop, so each node needs only a lookup.
  const FailedCallsByNode failedCalls = FailedCallsOfNodes(results);
  // Nothing is sorted here: the nodes must already come in ascending order, as the Node heading is
  // marked so from the start. The first click on that heading therefore sorts descending.
  for (const NodeRow& row : results.nodes) {
    out << "<tbody><tr>";
    RowHeading(out, std::to_string(row.node));
    WriteFigures(row, out);
    out << "</tr>\n";
    const auto calls = failedCalls.find(row.node);
    // A node without an entry keeps a body of one row, which sorts just the same, as the script
    // reads only the first row of each body.
    if (calls != failedCalls.end()) WriteFailedCallsRow(row, calls->second, kColumns, out);
    out << "</tbody>\n";
  }
  // In a tfoot and not in a last body, so that the totals stay at the bottom: the script sorts the
  // bodies and puts them back in front of the footer.
  out << "<tfoot><tr><th scope=\"row\">Total</th>";
  WriteFigures(results.totals, out);
  out << "</tr></tfoot></table></div>\n</section>\n";
}

}  // namespace tresk::report_command::html
