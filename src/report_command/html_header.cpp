/*
 * Writes the top of the report page: the host, a list of facts about the period and the records
 * read, and the links to the sections below. It only formats what ReportResults already holds and
 * streams it in page order, so the order of the statements is the order on the page. Text taken
 * from the input, the host and the file names, goes through EscapeHtml; the rest is numbers,
 * formatted dates and fixed markup.
 */
#include <chrono>
#include <string>
#include <vector>

#include "report_command/html_escape.h"
#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

using std::chrono::sys_days;

// Both ends count, hence the 1: from 2026-12-16 to 2026-12-20 is 5 days, and a period that starts
// and ends on the same day is 1.
long long DaysIn(const Period& period) {
  return (sys_days(period.to) - sys_days(period.from)).count() + 1;
}

}  // namespace

// The attention flag only decides whether the link to #attention is written. Pass true just when
// the page has an element of that id, or the link leads nowhere.
void WriteHeader(const ReportResults& results, bool attention, std::ostream& out) {
  const ReportHeader& header = results.header;
  out << "<header>\n<h1>Links of <span class=\"host\">" << EscapeHtml(header.host)
      << "</span></h1>\n<dl class=\"facts\">\n";
  out << "<dt>Period</dt><dd>" << IsoDate(header.period.from) << " to "
      << IsoDate(header.period.to);
  const long long length = DaysIn(header.period);
  out << " (" << length << (length == 1 ? " day" : " days") << ")</dd>\n";
  out << "<dt>Calls</dt><dd>" << results.totals.calls << ", " << results.totals.failures
      << " failed, with " << results.nodes.size()
      << (results.nodes.size() == 1 ? " node" : " nodes") << "</dd>\n";
  out << "<dt>Files read</dt><dd>";
  if (header.files.empty()) {
    out << "none";
  } else {
    // Folded, as the list can be long; the print style opens it, since paper cannot be clicked.
    out << "<details><summary>" << header.files.size()
        << (header.files.size() == 1 ? " file" : " files") << "</summary><ul class=\"files\">";
    for (const std::string& file : header.files) out << "<li>" << EscapeHtml(file) << "</li>";
    out << "</ul></details>";
  }
  out << "</dd>\n<dt>Days without a file</dt><dd>";
  if (header.daysWithoutFile.empty()) {
    out << "none";
  } else {
    const std::size_t count = header.daysWithoutFile.size();
    out << DateRuns(header.daysWithoutFile) << " (" << count << (count == 1 ? " day)" : " days)");
  }
  // The dd of the entry before is still open here. This block closes it first and leaves its own
  // open, so the statement after the block closes whichever came last, whether or not the block
  // ran.
  if (!header.daysOnlyInLogs.empty()) {
    const std::size_t count = header.daysOnlyInLogs.size();
    out << "</dd>\n<dt>Days only in the logs</dt><dd>" << DateRuns(header.daysOnlyInLogs) << " ("
        << count << (count == 1 ? " day" : " days") << ", not archived yet)";
  }
  out << "</dd>\n<dt>Undated records</dt><dd>" << header.undatedRecords << "</dd>\n";
  // Left out at zero, unlike the undated records above, which are shown even when there are none.
  if (header.recordsWithoutNode != 0) {
    out << "<dt>Records without a node number</dt><dd>" << header.recordsWithoutNode << "</dd>\n";
  }
  out << "</dl>\n";
  out << "<nav>";
  if (attention) out << "<a href=\"#attention\">Needs attention</a>";
  // The targets must match the ids the section writers give, such as "failures", "hours" and
  // "nodes"; renaming one there breaks its link here.
  out << "<a href=\"#traffic\">Traffic per day</a><a href=\"#failures\">Failure rate</a>"
         "<a href=\"#hours\">Hours of day</a><a href=\"#nodes\">Nodes</a></nav>\n</header>\n";
}

}  // namespace tresk::report_command::html
