/*
 * Judges each node's link over the report's period and, when the results hold it, the one before.
 * AssessHealth joins both sets of node rows by node, derives rates and dates, sets the silent,
 * failing and worse flags, and words a reason for each flag that is set. Nodes needing attention
 * end up first.
 */
#include "report_command/link_health.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "report_command/period.h"

namespace tresk::report_command {

namespace {

// Expects a value already in percent: 12.34 gives "12.3%".
std::string Percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", value);
  return text;
}

int64_t DaysBetween(Date from, Date to) {
  return (std::chrono::sys_days{to} - std::chrono::sys_days{from}).count();
}

}  // namespace

bool HealthFindings::AnyNodeNeedsAttention() const {
  return std::any_of(nodes.begin(), nodes.end(),
                     [](const HealthRow& row) { return row.NeedsAttention(); });
}

HealthFindings AssessHealth(const ReportResults& results, const HealthLimits& limits) {
  const Period& period = results.header.period;
  struct Both {
    const NodeRow* current = nullptr;
    const NodeRow* previous = nullptr;
  };
  // A node found in only one period still gets an entry, its other pointer null, so one that
  // stopped calling altogether is judged too. The map's order by node also fixes the order of the
  // findings.
  std::map<int64_t, Both> nodes;
  for (const NodeRow& row : results.nodes) nodes[row.node].current = &row;
  if (results.previous) {
    for (const NodeRow& row : results.previous->nodes) nodes[row.node].previous = &row;
  }
  // The days at the period's end that must hold a completed call.
  const Date silentFrom{std::chrono::sys_days{period.to} -
                        std::chrono::days{limits.silentDays - 1}};

  HealthFindings findings;
  for (const auto& [node, both] : nodes) {
    HealthRow row;
    row.node = node;
    std::optional<Date> firstCall;
    // The earlier period goes first: the current row then overwrites lastCall, while firstCall
    // keeps the earlier date.
    if (both.previous) {
      row.previousCalls = both.previous->calls;
      row.previousFailures = both.previous->failures;
      row.previousFailureRate = FailureRate(*both.previous);
      row.lastCall = both.previous->lastCall;
      firstCall = both.previous->firstCall;
    }
    if (both.current) {
      row.calls = both.current->calls;
      row.failures = both.current->failures;
      row.failureRate = FailureRate(*both.current);
      row.lastCall = both.current->lastCall;
      if (!firstCall) firstCall = both.current->firstCall;
    }
    // In percentage points, negative when the rate fell: 40% before and 55% now gives 15.
    if (row.failureRate && row.previousFailureRate) {
      row.rateChange = *row.failureRate - *row.previousFailureRate;
    }
    // Both fields are set together or not at all; the silent reason relies on this when it reads
    // daysSinceCompleted.
    const auto completed = results.lastCompletedCall.find(node);
    if (completed != results.lastCompletedCall.end()) {
      row.lastCompleted = completed->second;
      row.daysSinceCompleted = DaysBetween(completed->second, period.to);
    }

    // Silent: it called before the last days, and none of those days has a completed call.
    row.silent = firstCall && *firstCall < silentFrom &&
                 (!row.lastCompleted || *row.lastCompleted < silentFrom);
    // A rate equal to the limit counts as failing, but too few calls prove nothing: with minCalls
    // 10, 2 failures in 3 calls do not.
    row.failing = row.failureRate && row.calls >= limits.minCalls &&
                  *row.failureRate >= limits.maxFailureRate;
    row.worse =
        row.rateChange && row.calls >= limits.minCalls && *row.rateChange >= kFailureRateRise;
    // With silentDays 7 and a period ending on the 31st, silentFrom is the 25th: a last completed
    // call on the 24th reads "no completed call for 7 days", one on the 25th is not silent.
    if (row.silent) {
      row.reasons.push_back(row.lastCompleted
                                ? "no completed call for " +
                                      std::to_string(*row.daysSinceCompleted) + " days"
                                : "no completed call in this period or the one before");
    }
    if (row.failing) {
      row.reasons.push_back("failure rate " + Percent(*row.failureRate) + " (" +
                            std::to_string(row.failures) + " of " + std::to_string(row.calls) +
                            " calls)");
    }
    if (row.worse) {
      row.reasons.push_back("failure rate up from " + Percent(*row.previousFailureRate) + " to " +
                            Percent(*row.failureRate) + " on the period before");
    }
    findings.nodes.push_back(std::move(row));
  }
  std::stable_sort(findings.nodes.begin(), findings.nodes.end(),
                   [](const HealthRow& a, const HealthRow& b) {
                     // Compares the flag alone, so the stable sort keeps node order within both
                     // groups.
                     return a.NeedsAttention() && !b.NeedsAttention();
                   });
  findings.daysWithoutCalls = results.header.daysWithoutFile;
  return findings;
}

}  // namespace tresk::report_command
