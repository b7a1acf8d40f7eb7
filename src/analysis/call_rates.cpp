/*
 * Scales quotients of a call count's totals into percentages and bytes per second.
 */
#include "analysis/call_rates.h"

namespace tresk::analysis {

std::optional<double> Quotient(double numerator, double divisor) {
  // Without this test, a floating-point division by zero would give infinity or NaN, not an error.
  if (divisor == 0.0) return std::nullopt;
  return numerator / divisor;
}

std::optional<double> FailureRate(const CallTotals& totals) {
  auto share = Quotient(static_cast<double>(totals.failures), static_cast<double>(totals.calls));
  if (!share) return std::nullopt;
  return 100.0 * *share;
}

std::optional<double> ShareOfCost(const CallTotals& totals) {
  auto share = Quotient(static_cast<double>(totals.outboundSeconds),
                        static_cast<double>(totals.connectSeconds));
  if (!share) return std::nullopt;
  return 100.0 * *share;
}

std::optional<double> NetCps(const CallTotals& totals) {
  auto rate =
      Quotient(totals.kbSent + totals.kbReceived, static_cast<double>(totals.connectSeconds));
  if (!rate) return std::nullopt;
  // 10 KB over 4 connect seconds is 2.5, so 2560 bytes per second.
  return *rate * 1024.0;
}

}  // namespace tresk::analysis
