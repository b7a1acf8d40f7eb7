#include "classic_report/write_report.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_rates.h"
#include "classic_report/report_lines.h"

namespace tresk::classic_report {
namespace {

// Node numbers above 0 and below this are printed.
constexpr int kNoNodeYet = 10000;

}  // namespace

NodeFigures ComputeNodeFigures(const analysis::NodeStats& row) {
  const double days = static_cast<double>(row.daysCovered);
  NodeFigures figures;
  figures.kbSentPerDay = analysis::Quotient(row.kbSent, days);
  figures.kbReceivedPerDay = analysis::Quotient(row.kbReceived, days);
  figures.callsPerDay = analysis::Quotient(static_cast<double>(row.calls), days);
  figures.failureRate = analysis::FailureRate(row);
  figures.netCps = analysis::NetCps(row);
  figures.costShare = analysis::ShareOfCost(row);
  return figures;
}

// The rows in the order that repeated NextReportRow searches give them: ascending node number,
// equal numbers in table order. One stable sort finds it, where a fresh search per row would cost
// rows times nodes on a host that calls thousands of nodes.
std::vector<std::size_t> ReportOrder(const analysis::NodeTableRows& table) {
  std::vector<std::size_t> order;
  for (std::size_t row = 1; row <= table.nodeCount(); ++row) {
    const int node = table[row].node;
    if (node > 0 && node < kNoNodeYet) order.push_back(row);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return table[a].node < table[b].node; });
  return order;
}

void WriteReport(platform::DosFile& report, analysis::NodeTableRows& table) {
  // The lines go out some 64 KiB at a time, each ending in CR LF: a write each was most of the
  // time the run takes after its scan on a host of a thousand nodes.
  constexpr std::size_t kWriteSize = 64 << 10;
  std::string text;
  auto put = [&](std::string_view line) {
    text.append(line).append("\r\n");
    if (text.size() >= kWriteSize) {
      report.Write(text);
      text.clear();
    }
  };
  for (const std::string& line : HeaderLines()) put(line);
  for (const std::size_t row : ReportOrder(table)) {
    analysis::NodeStats& stats = table[row];
    put(RowLine(stats.node, stats.lastCall, ComputeNodeFigures(stats), stats.maxPacket));
    stats.node = 0;
  }
  put(BottomBorder());
  report.Write(text);
}

}  // namespace tresk::classic_report
