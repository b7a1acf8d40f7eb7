// The HTML page of arbitrary view results: arbitrary bytes in the host's path and the names of
// the files read, arbitrary numbers and dates in every row. The page is always valid UTF-8 with
// one script, and the text changes no markup: the page has the same tags, attributes and quotes
// as the page of the same figures with every text replaced by "x".

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "report_command/html_writer.h"

using namespace tresk::report_command;
using tresk::fuzz::Shown;

namespace {

// Months and days run from 0 to 255, so many of these dates are on no calendar, such as month 13
// or day 0. The chrono types hold such values unchanged, and the page has to cope with them.
Date AnyDate(FuzzedDataProvider& data) {
  return Date{std::chrono::year{data.ConsumeIntegralInRange<int>(-32767, 32767)},
              std::chrono::month{data.ConsumeIntegralInRange<unsigned>(0, 255)},
              std::chrono::day{data.ConsumeIntegralInRange<unsigned>(0, 255)}};
}

// Mostly small calendar days, so the period's rows and runs of days without a file are met.
Date NearDate(FuzzedDataProvider& data) {
  // Days are added to a serial day count, which carries over month and year ends: 0 gives 1
  // December 2026, 31 gives 1 January 2027 and 60 gives 30 January 2027.
  const std::chrono::sys_days start =
      Date{std::chrono::year{2026}, std::chrono::December, std::chrono::day{1}};
  return Date{start + std::chrono::days(data.ConsumeIntegralInRange<int>(0, 60))};
}

// Half the draws range over the finite doubles, negative and huge ones included, but never NaN or
// infinity. The rest are tenths from 0.0 to 10000.0.
double AnyNumber(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeFloatingPoint<double>()
                            : data.ConsumeIntegralInRange<int>(0, 100000) / 10.0;
}

// The wide draw includes negative counts and both ends of int64_t; the narrow one keeps plausible
// figures and zeros frequent.
int64_t AnyCount(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeIntegral<int64_t>()
                            : data.ConsumeIntegralInRange<int64_t>(0, 50);
}

DayFigures AnyFigures(FuzzedDataProvider& data) {
  DayFigures figures;
  // Calls and failures are drawn independently, so a day may have more failures than calls.
  figures.calls = AnyCount(data);
  figures.failures = AnyCount(data);
  figures.kbSent = AnyNumber(data);
  figures.kbReceived = AnyNumber(data);
  figures.connectSeconds = AnyCount(data);
  return figures;
}

std::string PageOf(const ReportResults& results) {
  std::ostringstream out;
  // Both pages that are compared go through here with the same default limits, so a difference in
  // markup can only come from the results passed in.
  WriteHtmlReport(results, HealthLimits{}, out);
  return out.str();
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // Length 0 marks a byte that cannot start a sequence: a continuation byte (0x80 to 0xBF), or
    // 0xC0 and 0xC1, which could only begin an overlong form.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC2 ? 2
                                        : 0;
    // Leads above 0xF4 would pass U+10FFFF. The length test must come before the loop below, which
    // reads up to i + length - 1: a three-byte lead with one byte after it fails here.
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Reduces a page to its angle brackets and quotes, in order: <a href="x"> becomes <"">. A raw
// quote or bracket let through from a text adds a character and shows up in the comparison.
std::string Markup(const std::string& page) {
  std::string marks;
  std::copy_if(page.begin(), page.end(), std::back_inserter(marks),
               [](char c) { return c == '<' || c == '>' || c == '"' || c == '\''; });
  return marks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  ReportResults results;
  results.header.host = data.ConsumeRandomLengthString(64);
  const int files = data.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < files; ++i)
    results.header.files.push_back(data.ConsumeRandomLengthString(32));
  results.header.undatedRecords = AnyCount(data);
  const bool wild = data.ConsumeBool();
  // The two ends are drawn separately, so the period may run backwards. The flag widens only the
  // first; the second stays within the 61 near days.
  results.header.period = {wild ? AnyDate(data) : NearDate(data), NearDate(data)};

  const int nodes = data.ConsumeIntegralInRange(0, 48);  // past the charts' 40 rows
  for (int i = 0; i < nodes; ++i) {
    // The counter gives distinct nodes from 1 up, while the arbitrary draw may repeat one. The
    // same number goes into the node, failure and hour rows, so the three tables describe the same
    // nodes.
    const int64_t node = data.ConsumeBool() ? data.ConsumeIntegral<int64_t>() : i + 1;
    NodeRow row;
    row.node = node;
    row.firstCall = wild ? AnyDate(data) : NearDate(data);
    row.lastCall = NearDate(data);
    row.calls = AnyCount(data);
    row.failures = AnyCount(data);
    row.kbSent = AnyNumber(data);
    row.kbReceived = AnyNumber(data);
    row.connectSeconds = AnyCount(data);
    row.outboundSeconds = AnyCount(data);
    if (data.ConsumeBool()) row.maxPacket = AnyCount(data);
    results.nodes.push_back(row);

    FailureRow failure;
    failure.node = node;
    failure.calls = AnyCount(data);
    failure.failures = AnyCount(data);
    failure.noSendOk = AnyCount(data);
    failure.noReceiveOk = AnyCount(data);
    failure.neither = AnyCount(data);
    failure.noConnectTime = AnyCount(data);
    if (data.ConsumeBool()) failure.lastFailure = NearDate(data);
    results.failures.push_back(failure);

    HourRow hours;
    hours.node = node;
    for (int64_t& calls : hours.calls) calls = data.ConsumeBool() ? AnyCount(data) : 0;
    hours.noTime = AnyCount(data);
    results.hours.push_back(hours);
  }
  const int days = data.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < days; ++i) {
    DayRow day;
    day.date = wild ? AnyDate(data) : NearDate(data);
    day.hasDayFile = data.ConsumeBool();
    // The header's list is kept in step with the day rows. Dates can repeat in both, and a day
    // without a file still gets figures.
    if (!day.hasDayFile) results.header.daysWithoutFile.push_back(day.date);
    day.figures = AnyFigures(data);
    for (const NodeRow& node : results.nodes) {
      if (data.ConsumeBool()) day.byNode.push_back({node.node, AnyFigures(data)});
    }
    // This extra entry may name a node that has no row of its own, or one the day already lists.
    if (data.ConsumeBool()) day.byNode.push_back({AnyCount(data), AnyFigures(data)});
    results.days.push_back(day);
  }
  // The totals are one node's row, not a sum: adding arbitrary int64_t counts could overflow. With
  // no nodes they are a default row.
  results.totals = results.nodes.empty() ? NodeRow{} : results.nodes.front();

  // Failed calls with the host's lines below the nodes' rows, and a period before for the
  // section of the links that need attention.
  std::deque<std::string> callFiles;  // the calls' file names, which they only view
  const int failedCalls = data.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < failedCalls; ++i) {
    CallRow call;
    call.date = wild ? AnyDate(data) : NearDate(data);
    call.minute = data.ConsumeIntegralInRange<int16_t>(-1, 24 * 60 - 1);
    // The empty test comes first because size() - 1 would wrap around on an empty list. Otherwise
    // about half the calls belong to a node that has a row.
    call.node =
        results.nodes.empty() || data.ConsumeBool()
            ? AnyCount(data)
            : results.nodes[data.ConsumeIntegralInRange<std::size_t>(0, results.nodes.size() - 1)]
                  .node;
    call.answered = data.ConsumeBool();
    call.sendOk = data.ConsumeBool();
    call.receiveOk = data.ConsumeBool();
    call.failed = true;
    if (data.ConsumeBool()) call.connectSeconds = AnyCount(data);
    // A deque keeps its elements in place as it grows at the end, so earlier views stay valid. In
    // a vector, reallocation would leave them dangling. callFiles must also outlive the last page
    // made from results.
    call.file = callFiles.emplace_back(data.ConsumeRandomLengthString(32));
    call.line = data.ConsumeIntegral<uint64_t>();
    call.logLines = data.ConsumeRandomLengthString(256);
    call.logLinesCut = data.ConsumeBool() ? data.ConsumeIntegral<uint64_t>() : 0;
    results.latestFailedCalls.push_back(std::move(call));
  }
  results.failedCallsLeftOut = AnyCount(data);
  if (data.ConsumeBool()) {
    // The earlier period reuses the current node rows, so each node has a counterpart to be
    // compared with.
    results.previous = PreviousResults{{NearDate(data), NearDate(data)}, results.nodes, {}};
  }
  for (const NodeRow& node : results.nodes) {
    if (data.ConsumeBool()) results.lastCompletedCall[node.node] = NearDate(data);
  }

  const std::string page = PageOf(results);
  FUZZ_CHECK(ValidUtf8(page), "the page is valid UTF-8");
  std::size_t scripts = 0;
  // An unescaped "<script" from a name or log line would raise the count to two. Closing tags do
  // not match, since a slash follows their bracket.
  for (std::size_t at = page.find("<script"); at != std::string::npos;
       at = page.find("<script", at + 1)) {
    ++scripts;
  }
  FUZZ_CHECK(scripts == 1, Shown(results.header.host));

  // The copy is taken once all rows are filled, and only its texts change, so the number of files,
  // rows and calls stays equal. An empty text also becomes "x", so the markup may not depend on
  // whether a text is empty.
  ReportResults plain = results;
  plain.header.host = "x";
  for (std::string& file : plain.header.files) file = "x";
  for (CallRow& call : plain.latestFailedCalls) {
    call.file = "x";
    call.logLines = "x";
  }
  FUZZ_CHECK(Markup(page) == Markup(PageOf(plain)), Shown(results.header.host));
  return 0;
}
