#pragma once
// A small host's view results, built call by call, for the tests of the report mode's writers:
// eight nodes over eight days (two of them without a day file), each kind of failure, a call
// without a time, and text in every field that reaches a page that tries to break out of it.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "report_command/view_results.h"

namespace tresk::testing {

using namespace std::chrono_literals;
using report_command::Date;

enum class Failure { kNone, kNoSendOk, kNoReceiveOk, kNeither };

struct FixtureCall {
  int day;  // from 1 December 2026 (day 1) on
  int64_t node;
  int hour;  // -1: the start line has no time
  double kbSent;
  double kbReceived;
  int64_t connectSeconds;  // -1: no "Connect Time " at all
  bool answered;
  Failure failure = Failure::kNone;
  std::optional<int64_t> maxPacket = std::nullopt;
};

// What reaches a page as text: the host's directory and the names of its files.
inline const std::string kHostileHost = "/srv/<script>alert(\"host\")</script>'&amp;";
inline const std::vector<std::string> kHostileFiles = {"DATA/NET<script>alert(1)</script>.1",
                                                       "DATA/\"><img src=x onerror=alert(2)>.2",
                                                       "DATA/it's \xFF.LOG"};

inline std::vector<FixtureCall> FixtureCalls() {
  return {
      {15, 12, 9, 30.0, 8.0, 120, false, Failure::kNone, 4096},
      {15, 118, 9, 6.0, 5.0, 60, true, Failure::kNone, 8192},
      {15, 45, 22, 0.0, 0.0, 30, true, Failure::kNoSendOk},
      {17, 7, 3, 0.2, 0.7, 15, true, Failure::kNone, 1024},
      {17, 12, 9, 25.0, 10.0, 100, false},
      {18, 300, 14, 0.6, 0.1, 20, false, Failure::kNone, 512},
      {18, 300, 14, 0.0, 0.0, -1, false, Failure::kNeither},
      {19, 12, 9, 40.0, 9.0, 130, false},
      {20, 45, 11, 2.0, 8.3, 40, true, Failure::kNone, 2048},
      {20, 45, 11, 2.0, 8.3, 40, true},
      {20, 301, -1, 1.5, 0.5, 10, false},
      {21, 302, 2, 1.0, 1.0, 12, true},
      {21, 500, 2, 0.0, 0.0, 25, false, Failure::kNoReceiveOk},
      {21, 118, 9, 7.0, 5.6, 60, true},
      {22, 12, 9, 33.0, 8.6, 110, false},
      {22, 7, 23, 0.0, 0.0, 5, true, Failure::kNoSendOk},
  };
}

inline Date FixtureDate(int day) {
  const std::chrono::sys_days firstOfDecember =
      Date{std::chrono::year{2026}, std::chrono::December, std::chrono::day{1}};
  return Date{firstOfDecember + std::chrono::days(day - 1)};
}

// The page keeps this many of the latest failed calls, as the scan for it does.
inline constexpr std::size_t kFixturePageFailedCalls = 200;

// A failed call as the calls' scan gives it, starting at line of the first file read; its
// lines hold markup, a terminal's control sequence and a byte that is not UTF-8, and node 500's
// are cut.
inline report_command::CallRow FixtureFailedCall(const FixtureCall& call, Date date,
                                                 uint64_t line) {
  report_command::CallRow row;
  row.date = date;
  row.minute = static_cast<int16_t>(call.hour < 0 ? -1 : call.hour * 60 + 5);
  row.node = call.node;
  row.answered = call.answered;
  row.kbSent = call.kbSent;
  row.kbReceived = call.kbReceived;
  row.sendOk = call.failure == Failure::kNoReceiveOk;
  row.receiveOk = call.failure == Failure::kNoSendOk;
  row.failed = true;
  if (call.connectSeconds >= 0) row.connectSeconds = call.connectSeconds;
  row.file = kHostileFiles[0];
  row.line = line;
  const std::string node = std::to_string(call.node);
  row.logLines = "09:05*12-" + std::to_string(call.day) + "-2026 09:05:00 Network Transfer @" +
                 node + "\n09:05  Dialling <script>alert(\"log " + node +
                 "\")</script> \x1B]2;OWNED\x07 \xFF&amp;\n09:06  Connect Time 25\n";
  if (call.node == 500) row.logLinesCut = 7;
  return row;
}

// The results of the calls over the days firstDay to lastDay, folded by the rules the view
// results state; the days in withoutFile have no day file.
inline report_command::ReportResults FixtureResults(const std::vector<FixtureCall>& calls,
                                                    int firstDay, int lastDay,
                                                    const std::vector<int>& withoutFile) {
  using namespace report_command;
  ReportResults results;
  results.header.host = kHostileHost;
  results.header.period = {FixtureDate(firstDay), FixtureDate(lastDay)};
  results.header.files = kHostileFiles;
  results.header.undatedRecords = 1;
  const auto rowOf = [](auto& rows, int64_t node) -> auto& {
    auto it = std::find_if(rows.begin(), rows.end(), [&](auto& row) { return row.node >= node; });
    if (it == rows.end() || it->node != node) {
      it = rows.emplace(it);
      it->node = node;
    }
    return *it;
  };
  for (int day = firstDay; day <= lastDay; ++day) {
    DayRow row;
    row.date = FixtureDate(day);
    row.hasDayFile = std::find(withoutFile.begin(), withoutFile.end(), day) == withoutFile.end();
    results.days.push_back(row);
  }
  uint64_t line = 1;
  for (const FixtureCall& call : calls) {
    const bool failed = call.failure != Failure::kNone;
    const double sent = failed ? 0.0 : call.kbSent;
    const double received = failed ? 0.0 : call.kbReceived;
    const int64_t connect = std::max<int64_t>(call.connectSeconds, 0);
    const Date date = FixtureDate(call.day);

    NodeRow& node = rowOf(results.nodes, call.node);
    for (NodeRow* row : {&node, &results.totals}) {
      if (row->calls == 0 || date < row->firstCall) row->firstCall = date;
      if (row->calls == 0 || date > row->lastCall) row->lastCall = date;
      row->calls += 1;
      row->failures += failed ? 1 : 0;
      row->kbSent += sent;
      row->kbReceived += received;
      row->connectSeconds += connect;
      row->outboundSeconds += call.answered ? 0 : connect;
      if (call.maxPacket) row->maxPacket = call.maxPacket;
    }

    FailureRow& failure = rowOf(results.failures, call.node);
    failure.calls += 1;
    if (failed) {
      failure.failures += 1;
      failure.noSendOk += call.failure == Failure::kNoSendOk ? 1 : 0;
      failure.noReceiveOk += call.failure == Failure::kNoReceiveOk ? 1 : 0;
      failure.neither += call.failure == Failure::kNeither ? 1 : 0;
      failure.noConnectTime += call.connectSeconds < 0 ? 1 : 0;
      if (!failure.lastFailure || date > *failure.lastFailure) failure.lastFailure = date;
    }

    DayRow& day = results.days[static_cast<std::size_t>(call.day - firstDay)];
    DayFigures& byNode = rowOf(day.byNode, call.node).figures;
    for (DayFigures* figures : {&day.figures, &byNode}) {
      figures->calls += 1;
      figures->failures += failed ? 1 : 0;
      figures->kbSent += sent;
      figures->kbReceived += received;
      figures->connectSeconds += connect;
    }

    HourRow& hours = rowOf(results.hours, call.node);
    if (call.hour < 0) {
      hours.noTime += 1;
    } else {
      hours.calls[static_cast<std::size_t>(call.hour)] += 1;
    }

    if (!failed) {
      Date& completed = results.lastCompletedCall[call.node];
      if (date > completed) completed = date;
    }
    if (failed) {
      if (results.latestFailedCalls.size() == kFixturePageFailedCalls) {
        results.latestFailedCalls.erase(results.latestFailedCalls.begin());
        results.failedCallsLeftOut += 1;
      }
      results.latestFailedCalls.push_back(FixtureFailedCall(call, date, line));
    }
    line += 7;
  }
  // A day without a day file is one "without a file" when no call came from the logs either.
  for (const DayRow& day : results.days) {
    if (day.hasDayFile) continue;
    (day.figures.calls == 0 ? results.header.daysWithoutFile : results.header.daysOnlyInLogs)
        .push_back(day.date);
  }
  // The failures view holds the nodes with failed calls only.
  std::erase_if(results.failures, [](const FailureRow& row) { return row.failures == 0; });
  return results;
}

// The small host over 15 to 22 December 2026, without a day file on the 16th and the 19th,
// and the week before: node 45 called ten times then and none failed; node 600 called then, and
// never since. By the health view's rules, nodes 7 and 300 have had no completed call in the
// last three days, node 600 neither, and node 45's failure rate is up from 0% to 33.3%.
inline report_command::ReportResults FixtureResults() {
  report_command::ReportResults results = FixtureResults(FixtureCalls(), 15, 22, {16, 19});
  report_command::PreviousResults before;
  before.period = {FixtureDate(8), FixtureDate(14)};
  for (const auto& [node, calls, last] : {std::tuple{45, 10, 13}, std::tuple{600, 4, 10}}) {
    report_command::NodeRow row;
    row.node = node;
    row.firstCall = FixtureDate(8);
    row.lastCall = FixtureDate(last);
    row.calls = calls;
    before.nodes.push_back(row);
    if (node == 600) results.lastCompletedCall[node] = FixtureDate(last);
  }
  results.previous = before;
  return results;
}

// A busy host's days 1 to days: nodes nodes of about the same traffic, each calling twice on
// most days, one day in thirty without a day file.
inline report_command::ReportResults FixtureBusyHost(int nodes, int days) {
  std::vector<FixtureCall> calls;
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
  std::vector<int> withoutFile;
  for (int day = 1; day <= days; ++day) {
    if (day % 30 == 0) withoutFile.push_back(day);
    for (int node = 1; node <= nodes; ++node) {
      for (int call = 0; call < 2; ++call) {
        if (next() < 150) continue;
        const Failure failure = next() < 50 ? Failure::kNoReceiveOk : Failure::kNone;
        calls.push_back({day, node * 10, static_cast<int>(next() % 24), next() / 7.0, next() / 9.0,
                         static_cast<int64_t>(next()), call == 1, failure,
                         static_cast<int64_t>(next() * 8)});
      }
    }
  }
  return FixtureResults(calls, 1, days, withoutFile);
}

inline report_command::ReportResults FixtureYear(int nodes) {
  return FixtureBusyHost(nodes, 365);
}

// The small host with one more node whose every figure is as wide as a figure gets.
inline report_command::ReportResults FixtureHugeFigures() {
  std::vector<FixtureCall> calls = FixtureCalls();
  calls.push_back({20, 123456789012345, 10, 1e100, 123456789012345678.9, 4'000'000'000'000'000'000,
                   false, Failure::kNone, 9'223'372'036'854'775'807});
  return FixtureResults(calls, 15, 22, {16, 19});
}

}  // namespace tresk::testing
