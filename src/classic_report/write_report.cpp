#include "classic_report/write_report.h"

#include <algorithm>
#include <vector>

#include "classic_report/report_lines.h"

namespace tresk::classic_report {
namespace {

// Node numbers above 0 and below this are printed.
constexpr int kNoNodeYet = 10000;

// numerator / divisor, nothing for a zero divisor.
std::optional<double> Quotient(double numerator, double divisor) {
  if (divisor == 0.0) return std::nullopt;
  return numerator / divisor;
}

}  // namespace

NodeFigures ComputeNodeFigures(const analysis::NodeStats& row) {
  const double days = static_cast<double>(row.daysCovered);
  const double calls = static_cast<double>(row.calls);
  const double connectSeconds = static_cast<double>(row.connectSeconds);
  NodeFigures figures;
  figures.kbSentPerDay = Quotient(row.kbSent, days);
  figures.kbReceivedPerDay = Quotient(row.kbReceived, days);
  figures.callsPerDay = Quotient(calls, days);
  // Each quotient is a double of its own before it is scaled.
  if (auto share = Quotient(static_cast<double>(row.failures), calls)) {
    figures.failureRate = 100.0 * *share;
  }
  if (auto rate = Quotient(row.kbSent + row.kbReceived, connectSeconds)) {
    figures.netCps = *rate * 1024.0;
  }
  if (auto share = Quotient(static_cast<double>(row.outboundSeconds), connectSeconds)) {
    figures.costShare = 100.0 * *share;
  }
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
  WriteHeader(report);
  for (const std::size_t row : ReportOrder(table)) {
    analysis::NodeStats& stats = table[row];
    WriteRow(report, stats.node, stats.lastCall, ComputeNodeFigures(stats), stats.maxPacket);
    stats.node = 0;
  }
  WriteBottomBorder(report);
}

}  // namespace tresk::classic_report
