/*
 * Writes the page section on nodes that need attention and on days without calls, from findings
 * worked out beforehand. WriteAttention states the rules in words, then writes the table of nodes,
 * then the days as runs of dates. The table and the days do not depend on each other: either may
 * be missing, and without both there is no section at all. The cell helpers write their text
 * unescaped, so the reasons are escaped here.
 */
#include <string>

#include "report_command/html_escape.h"
#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

// More rows than this are past reading at a glance (a host whose every link went quiet): the
// first stand here, and the health view lists them all.
constexpr std::size_t kMostRows = 100;

// For 3 failures in 12 calls the text is the rate followed by " (3 of 12)"; with no calls there is
// no rate to show, so words stand in its place.
std::string RateOf(const std::optional<double>& rate, int64_t failures, int64_t calls) {
  if (calls == 0) return "no calls";
  return Percent(rate) + " (" + std::to_string(failures) + " of " + std::to_string(calls) + ")";
}

// Gives finished HTML, which must not be escaped again on its way into the cell.
std::string Reasons(const HealthRow& row) {
  std::string text;
  for (const std::string& reason : row.reasons) {
    if (!text.empty()) text += "; ";
    text += EscapeHtml(reason);
  }
  return text;
}

}  // namespace

bool HasAttentionSection(const HealthFindings& findings) {
  return findings.AnyNodeNeedsAttention() || !findings.daysWithoutCalls.empty();
}

void WriteAttention(const ReportResults& results, const HealthFindings& findings,
                    const HealthLimits& limits, std::ostream& out) {
  if (!HasAttentionSection(findings)) return;
  out << "<section id=\"attention\">\n<h2>Needs attention</h2>\n";
  // The limits passed in must be those the findings were worked out with, or this sentence names
  // thresholds that the rows below do not follow.
  out << "<p class=\"note\">By the rules of <code>tresk report --view health</code>: no "
         "completed call (both &quot;OK&quot;s) in the last "
      << limits.silentDays << (limits.silentDays == 1 ? " day" : " days")
      << " of the period while it called before; a failure rate of "
      << Fixed(limits.maxFailureRate, 0) << "% or more over " << limits.minCalls
      << (limits.minCalls == 1 ? " call" : " calls") << " or more; a failure rate up "
      << Fixed(kFailureRateRise, 0) << " points or more on the period before";
  if (results.previous) {
    out << " (" << IsoDate(results.previous->period.from) << " to "
        << IsoDate(results.previous->period.to) << ")";
  }
  out << ".</p>\n";
  // Counted before any row is written, because the note stands above the table, and a section that
  // has only days without calls gets no table.
  std::size_t needing = 0;
  for (const HealthRow& row : findings.nodes) {
    if (row.NeedsAttention()) ++needing;
  }
  if (needing > 0) {
    if (needing > kMostRows) {
      out << "<p class=\"note\">The first " << kMostRows << " of " << needing
          << " nodes; the health view lists them all.</p>\n";
    }
    out << "<div class=\"scroll\"><table class=\"sortable attention\"><thead><tr>"
           "<th aria-sort=\"ascending\">Node</th><th>Why</th><th>Calls</th>"
           "<th>Failure rate</th><th>The period before</th><th>Last completed call</th>"
           "</tr></thead><tbody>\n";
    std::size_t shown = 0;
    for (const HealthRow& row : findings.nodes) {
      if (!row.NeedsAttention() || shown++ == kMostRows) continue;
      out << "<tr>";
      RowHeading(out, std::to_string(row.node));
      out << "<td class=\"why\">" << Reasons(row) << "</td>";
      Cell(out, row.calls);
      // The shown text mixes the rate with its counts, so the bare rate goes along as the key to
      // sort by.
      Cell(out, RateOf(row.failureRate, row.failures, row.calls), SortKey(row.failureRate));
      Cell(out, RateOf(row.previousFailureRate, row.previousFailures, row.previousCalls),
           SortKey(row.previousFailureRate));
      // An ISO date sorts in date order by its own text and needs no separate key.
      if (row.lastCompleted) {
        Cell(out, IsoDate(*row.lastCompleted));
      } else {
        Cell(out, "none", "");
      }
      out << "</tr>\n";
    }
    out << "</tbody></table></div>\n";
  }
  if (!findings.daysWithoutCalls.empty()) {
    const std::size_t count = findings.daysWithoutCalls.size();
    out << "<p>Days with neither a day file nor a call: " << DateRuns(findings.daysWithoutCalls)
        << " (" << count << (count == 1 ? " day" : " days") << ").</p>\n";
  }
  out << "</section>\n";
}

}  // namespace tresk::report_command::html
