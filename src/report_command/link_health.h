#pragma once
// Link health: per node over the period and against the period of the same length just
// before it, whether the link needs attention and why, in the host's figures only. Also the
// days of the period with neither a day file nor a call, a finding of their own (a host that
// archived nothing, a cron outage).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_command/view_results.h"

namespace tresk::report_command {

struct HealthLimits {
  int64_t silentDays = 3;        // --silent-days: no completed call for this many days
  double maxFailureRate = 50.0;  // --max-failure-rate: percent of calls, at or above
  int64_t minCalls = 3;          // --min-calls: the calls a failure rate needs to count
};

// A failure rate that rose by at least this many points on the previous period.
inline constexpr double kFailureRateRise = 25.0;

struct HealthRow {
  int64_t node = 0;
  int64_t calls = 0;
  int64_t failures = 0;
  std::optional<double> failureRate;
  int64_t previousCalls = 0;
  int64_t previousFailures = 0;
  std::optional<double> previousFailureRate;
  std::optional<double> rateChange;           // points, when both periods have calls
  std::optional<Date> lastCall;               // over both periods
  std::optional<Date> lastCompleted;          // both "OK"s, over both periods
  std::optional<int64_t> daysSinceCompleted;  // to the period's last day
  // The rules that found it, and the same in words.
  bool silent = false;   // called before, but no completed call in the last silent days
  bool failing = false;  // failure rate at or above the limit, over enough calls
  bool worse = false;    // failure rate up by kFailureRateRise points or more
  std::vector<std::string> reasons;

  bool NeedsAttention() const { return silent || failing || worse; }
};

struct HealthFindings {
  // Every node that called in either period: those needing attention first, then by node.
  std::vector<HealthRow> nodes;
  // Days of the period with neither a day file nor a call in the files read.
  std::vector<Date> daysWithoutCalls;

  bool AnyNodeNeedsAttention() const;
};

// From results scanned with the previous period (ScanHostCalls with withPrevious).
HealthFindings AssessHealth(const ReportResults& results, const HealthLimits& limits);

}  // namespace tresk::report_command
