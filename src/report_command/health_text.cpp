// The health view's findings in words, below its table.

#include "report_command/format_writers.h"
#include "report_command/period.h"

namespace tresk::report_command {

namespace {

constexpr std::size_t kLineWidth = 80;

// head, then the pieces one after the other, each but the last ended by `after`, wrapped within
// 80 columns onto lines indented by `indent` (a piece longer than a line has a line of its own).
void AddWrappedLines(std::vector<std::string>& lines, std::string head,
                     const std::vector<std::string>& pieces, std::string_view after,
                     std::size_t indent) {
  std::string line = std::move(head);
  bool bare = true;  // no piece on this line yet
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string piece = pieces[i] + std::string(i + 1 < pieces.size() ? after : "");
    if (!bare && line.size() + 1 + piece.size() > kLineWidth) {
      lines.push_back(std::move(line));
      line = std::string(indent, ' ');
      line += piece;
    } else {
      line += ' ';
      line += piece;
    }
    bare = false;
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> HealthFindingLines(const HealthFindings& findings) {
  std::vector<std::string> lines;
  lines.push_back("");
  if (!findings.AnyNodeNeedsAttention()) {
    lines.push_back("No node needs attention.");
  } else {
    lines.push_back("Needs attention:");
    for (const HealthRow& row : findings.nodes) {
      if (!row.NeedsAttention()) continue;
      AddWrappedLines(lines, "  Node " + std::to_string(row.node) + ":", row.reasons, ";", 4);
    }
  }
  if (!findings.daysWithoutCalls.empty()) {
    std::vector<std::string> dates;
    for (Date date : findings.daysWithoutCalls) dates.push_back(IsoDate(date));
    AddWrappedLines(lines, "Days with neither a day file nor a call:", dates, "", 2);
  }
  return lines;
}

}  // namespace tresk::report_command
