/*
 * Derives a node's two percentages and its transfer rate from the sums folded into its row, giving
 * an empty optional instead of infinity or NaN when the divisor is 0.
 */
#include "report_command/view_results.h"

namespace tresk::report_command {
namespace {

// The same quotients as the classic table's, so both modes print the same rates.
std::optional<double> Quotient(double numerator, double divisor) {
  if (divisor == 0.0) return std::nullopt;
  return numerator / divisor;
}

}  // namespace

std::optional<double> FailureRate(const NodeRow& row) {
  auto share = Quotient(static_cast<double>(row.failures), static_cast<double>(row.calls));
  if (!share) return std::nullopt;
  return 100.0 * *share;
}

std::optional<double> ShareOfCost(const NodeRow& row) {
  auto share =
      Quotient(static_cast<double>(row.outboundSeconds), static_cast<double>(row.connectSeconds));
  if (!share) return std::nullopt;
  return 100.0 * *share;
}

// The kB sums are in units of 1024 bytes: 30 sent and 10 received over 20 seconds give 2.0 * 1024
// = 2048.
std::optional<double> NetCps(const NodeRow& row) {
  auto rate = Quotient(row.kbSent + row.kbReceived, static_cast<double>(row.connectSeconds));
  if (!rate) return std::nullopt;
  return *rate * 1024.0;
}

}  // namespace tresk::report_command
