// The health view's findings in words, below its table.

#include "report_command/format_writers.h"
#include "report_command/period.h"

namespace tresk::report_command {

std::vector<std::string> HealthFindingLines(const HealthFindings& findings) {
  std::vector<std::string> lines;
  lines.push_back("");
  if (!findings.AnyNodeNeedsAttention()) {
    lines.push_back("No node needs attention.");
  } else {
    lines.push_back("Needs attention:");
    for (const HealthRow& row : findings.nodes) {
      if (!row.NeedsAttention()) continue;
      std::string line = "  Node " + std::to_string(row.node) + ": ";
      for (std::size_t i = 0; i < row.reasons.size(); ++i) {
        line += (i > 0 ? "; " : "") + row.reasons[i];
      }
      lines.push_back(line);
    }
  }
  if (!findings.daysWithoutCalls.empty()) {
    std::string line = "Days with neither a day file nor a call:";
    for (Date date : findings.daysWithoutCalls) line += " " + IsoDate(date);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tresk::report_command
