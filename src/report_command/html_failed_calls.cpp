/*
 * Shows the failed calls of a node, with the host's log lines, in a fold-out row of the node
 * table. FailedCallsOfNodes groups the calls by node once, and WriteFailedCallsRow then writes the
 * group of one node. The groups hold pointers into the results, so the results must outlive them
 * unchanged. WriteFailedCallsNote tells the reader about these rows and about calls left out of
 * the page.
 */
#include <map>
#include <string>
#include <vector>

#include "analysis/logged_calls.h"
#include "report_command/call_rows.h"
#include "report_command/html_escape.h"
#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

// A negative minute marks a call without a known time.
std::string TimeOf(const CallRow& call) {
  return call.minute < 0 ? "no time" : TimeText(call.minute);
}

// Expects a failed call: once the case of both missing is out of the way, one "OK" is taken to be
// there and the other is named. The text is already HTML and goes out unescaped.
const char* KindOf(const CallRow& call) {
  if (!call.sendOk && !call.receiveOk)
    return "neither &quot;Send OK&quot; nor &quot;Receive OK&quot;";
  return call.sendOk ? "no &quot;Receive OK&quot;" : "no &quot;Send OK&quot;";
}

}  // namespace

FailedCallsByNode FailedCallsOfNodes(const ReportResults& results) {
  FailedCallsByNode byNode;
  // Latest first: the results hold them in the order they were read.
  for (auto call = results.latestFailedCalls.rbegin(); call != results.latestFailedCalls.rend();
       ++call) {
    byNode[call->node].push_back(&*call);
  }
  return byNode;
}

void WriteFailedCallsNote(const ReportResults& results, std::ostream& out) {
  if (results.latestFailedCalls.empty()) return;
  out << "<p class=\"note\">A node's failed calls, with the lines the host wrote for each, open "
         "below its row.";
  if (results.failedCallsLeftOut > 0) {
    out << " The page holds the latest " << results.latestFailedCalls.size()
        << " failed calls of the period; the " << results.failedCallsLeftOut
        << " before them are left out (<code>tresk report --view calls --failed --lines</code> "
           "lists them all).";
  }
  out << "</p>\n";
}

// The caller passes the table's column count, so that the one cell spans its full width.
void WriteFailedCallsRow(const NodeRow& node, const std::vector<const CallRow*>& calls, int columns,
                         std::ostream& out) {
  if (calls.empty()) return;
  out << "<tr class=\"failed-calls\"><td colspan=\"" << columns
      << "\"><details class=\"failed-calls\"><summary>";
  const std::size_t count = calls.size();
  // The results may hold fewer calls than the node's failures: with 25 held of 40, the summary
  // reads "The latest 25 of its 40 failed calls".
  if (static_cast<int64_t>(count) < node.failures) {
    out << "The latest " << count << " of its " << node.failures << " failed calls";
  } else {
    out << count << (count == 1 ? " failed call" : " failed calls");
  }
  out << ", with the host's lines</summary><ol class=\"failed-calls\">";
  for (const CallRow* call : calls) {
    out << "<li><p>" << IsoDate(call->date) << ' ' << TimeOf(*call) << ", "
        << (call->answered ? "answered" : "placed") << ", " << KindOf(*call);
    if (call->connectSeconds) out << ", connect time " << Duration(*call->connectSeconds);
    out << " &mdash; <span class=\"where\">" << EscapeHtml(call->file) << " line " << call->line
        << "</span></p><pre>" << EscapeHtml(call->logLines);
    // The mark for cut text stands inside the pre block, right after the last line kept.
    if (call->logLinesCut > 0) {
      out << "<span class=\"cut\">" << EscapeHtml(analysis::CutMark(call->logLinesCut))
          << "</span>";
    }
    out << "</pre></li>";
  }
  out << "</ol></details></td></tr>\n";
}

}  // namespace tresk::report_command::html
