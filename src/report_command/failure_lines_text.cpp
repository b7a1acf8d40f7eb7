// The failures view's groups of last lines, as text below its table.

#include <cstdio>

#include "report_command/format_writers.h"
#include "report_command/period.h"
#include "report_command/shown_text.h"

namespace tresk::report_command {

// Blocks come in the order of nodes, not of results.failures, as each node searches all the rows;
// a node without a matching row adds nothing, so the result may be empty.
std::vector<std::string> LastLineGroupLines(const ReportResults& results,
                                            const std::vector<int64_t>& nodes) {
  std::vector<std::string> lines;
  for (int64_t node : nodes) {
    for (const FailureRow& row : results.failures) {
      if (row.node != node || row.lastLines.empty()) continue;
      lines.push_back("");
      lines.push_back("Node " + std::to_string(node) +
                      ", how its failed calls ended (their last line, numbers as #):");
      for (const LastLineGroup& group : row.lastLines) {
        char count[32];
        // Seven places and two spaces make nine columns, the indent of the lines below: with 42
        // calls the pattern starts right above "latest".
        std::snprintf(count, sizeof count, "%7lld  ", static_cast<long long>(group.calls));
        lines.push_back(count + ShownText(group.pattern));
        lines.push_back("         latest " + IsoDate(group.latestDate) + ": " +
                        ShownText(group.latest));
      }
      // Rows without groups were skipped above, so this count always follows at least one group.
      if (row.lastLinesNotGrouped > 0) {
        lines.push_back("         and " + std::to_string(row.lastLinesNotGrouped) +
                        " more, each ending its own way");
      }
    }
  }
  return lines;
}

}  // namespace tresk::report_command
