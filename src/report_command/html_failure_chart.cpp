#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

// More bars than this are past reading at a glance (and would make a large host's page heavy):
// the worst stand in the chart and its table, every node in the nodes table.
constexpr std::size_t kMostBars = 40;

// Fewer calls than this give a rate that says little ("1 of 3" is the 33.3% of "42 of 126"):
// such nodes are not ranked by rate but listed after the ranked ones, by their failed calls.
constexpr int64_t kFewestCallsToRank = 5;

// The groups of the chart, in the order shown.
enum class Standing { kRanked, kFewCalls, kNoFailure };

Standing StandingOf(const FailureRow& row) {
  if (row.failures == 0) return Standing::kNoFailure;
  return row.calls >= kFewestCallsToRank ? Standing::kRanked : Standing::kFewCalls;
}

// Worst first: the nodes ranked by failure rate, then by failed calls; then those of too few
// calls, by failed calls, then by rate; then those without a failed call; each group by node
// where the rest is equal.
std::vector<const FailureRow*> WorstFirst(const std::vector<FailureRow>& rows) {
  std::vector<const FailureRow*> order;
  order.reserve(rows.size());
  for (const FailureRow& row : rows) order.push_back(&row);
  std::stable_sort(order.begin(), order.end(), [](const FailureRow* a, const FailureRow* b) {
    const Standing standing = StandingOf(*a);
    if (standing != StandingOf(*b)) return standing < StandingOf(*b);
    const double rateA = FailureRateOf(*a).value_or(-1.0);
    const double rateB = FailureRateOf(*b).value_or(-1.0);
    if (standing == Standing::kRanked && rateA != rateB) return rateA > rateB;
    if (a->failures != b->failures) return a->failures > b->failures;
    if (rateA != rateB) return rateA > rateB;
    return a->node < b->node;
  });
  return order;
}

// A bar for every node of the nodes view: its failures row, or one of no failures.
std::vector<FailureRow> ChartRows(const ReportResults& results) {
  std::vector<FailureRow> rows = results.failures;
  for (const NodeRow& node : results.nodes) {
    const bool listed = std::any_of(rows.begin(), rows.end(),
                                    [&](const FailureRow& row) { return row.node == node.node; });
    if (listed) continue;
    FailureRow row;
    row.node = node.node;
    row.calls = node.calls;
    rows.push_back(row);
  }
  return rows;
}

// What the bar says on hover, one fact a line.
std::string Breakdown(const FailureRow& row) {
  std::string text = "node " + std::to_string(row.node) + ": " + std::to_string(row.failures) +
                     " of " + std::to_string(row.calls) + " calls failed (" +
                     Percent(FailureRateOf(row)) + ")";
  text += "&#10;no &quot;Send OK&quot;: " + std::to_string(row.noSendOk);
  text += "&#10;no &quot;Receive OK&quot;: " + std::to_string(row.noReceiveOk);
  text += "&#10;neither: " + std::to_string(row.neither);
  text += "&#10;no connect time: " + std::to_string(row.noConnectTime);
  if (row.lastFailure) text += "&#10;last failure: " + IsoDate(*row.lastFailure);
  return text;
}

std::string BarLength(const std::optional<double>& rate) {
  const double length = std::clamp(rate.value_or(0.0), 0.0, 100.0);
  std::string text = Fixed(std::round(length * 100.0) / 100.0, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

void WriteKindsTable(const std::vector<const FailureRow*>& order, std::ostream& out) {
  out << "<div class=\"scroll\"><table class=\"sortable failures\"><thead><tr><th>Node</th>"
         "<th>Calls</th><th>Failed</th><th>Failure rate</th>"
         "<th>No &quot;Send OK&quot;</th><th>No &quot;Receive OK&quot;</th><th>Neither</th>"
         "<th>No connect time</th><th>Last failure</th></tr></thead><tbody>\n";
  for (const FailureRow* row : order) {
    const std::optional<double> rate = FailureRateOf(*row);
    out << "<tr>";
    RowHeading(out, std::to_string(row->node));
    Cell(out, row->calls);
    Cell(out, row->failures);
    Cell(out, Percent(rate), SortKey(rate));
    Cell(out, row->noSendOk);
    Cell(out, row->noReceiveOk);
    Cell(out, row->neither);
    Cell(out, row->noConnectTime);
    if (row->lastFailure) {
      Cell(out, IsoDate(*row->lastFailure));
    } else {
      Cell(out, "\xE2\x80\x93", "");
    }
    out << "</tr>\n";
  }
  out << "</tbody></table></div>\n";
}

}  // namespace

void WriteFailureChart(const ReportResults& results, std::ostream& out) {
  out << "<section id=\"failures\">\n<h2>Failure rate per node</h2>\n";
  const std::vector<FailureRow> rows = ChartRows(results);
  if (rows.empty()) {
    out << "<p class=\"note\">No calls in this period.</p>\n</section>\n";
    return;
  }
  out << "<p class=\"note\">Share of each node's calls that failed, beside its failed and all "
         "calls; the bar's full width is 100%. Nodes of "
      << kFewestCallsToRank
      << " calls or more are ranked worst first. Point at a node for its failed calls by kind; "
         "the nodes with failed calls are listed beneath.</p>\n";
  std::vector<const FailureRow*> order = WorstFirst(rows);
  if (order.size() > kMostBars) {
    out << "<p class=\"note\">The " << kMostBars << " worst of " << order.size()
        << " nodes; the nodes table below has them all, and <code>tresk report --view "
           "failures</code> every node's failed calls by kind.</p>\n";
    order.resize(kMostBars);
  }
  std::vector<const FailureRow*> failed;
  std::optional<Standing> group;
  for (const FailureRow* row : order) {
    const Standing standing = StandingOf(*row);
    if (standing != group) {
      if (group) out << "</ol>\n";
      if (standing == Standing::kFewCalls) {
        out << "<p class=\"group\">Fewer than " << kFewestCallsToRank
            << " calls: too few to rank by rate, so by failed calls</p>\n";
      } else if (standing == Standing::kNoFailure) {
        out << "<p class=\"group\">No failed call</p>\n";
      }
      out << "<ol class=\"rates\">\n";
      group = standing;
    }
    const std::optional<double> rate = FailureRateOf(*row);
    out << "<li title=\"" << Breakdown(*row) << "\"><span class=\"who\">node " << row->node
        << "</span><svg viewBox=\"0 0 100 1\" preserveAspectRatio=\"none\" aria-hidden=\"true\">"
           "<rect class=\"track\" width=\"100\" height=\"1\"/><rect class=\"bar fail\" width=\""
        << BarLength(rate) << "\" height=\"1\"/></svg><span class=\"n\">" << Percent(rate)
        << "</span><span class=\"of\">" << row->failures << " of " << row->calls
        << (row->calls == 1 ? " call" : " calls") << "</span></li>\n";
    if (row->failures != 0) failed.push_back(row);
  }
  out << "</ol>\n";
  if (failed.empty()) {
    out << "<p class=\"note\">No call failed.</p>\n";
  } else {
    WriteKindsTable(failed, out);
  }
  out << "</section>\n";
}

}  // namespace tresk::report_command::html
