#pragma once
// The rates of a count of calls as both modes print them, the classic table and the report
// mode's views alike: each quotient a double of its own before it is scaled, and nothing where
// its divisor is 0.

#include <optional>

#include "analysis/call_fold.h"

namespace tresk::analysis {

// numerator / divisor; nothing for a zero divisor.
std::optional<double> Quotient(double numerator, double divisor);

std::optional<double> FailureRate(const CallTotals& totals);  // percent of calls
std::optional<double> ShareOfCost(const CallTotals& totals);  // percent of connect time
std::optional<double> NetCps(const CallTotals& totals);       // bytes per connect second

}  // namespace tresk::analysis
