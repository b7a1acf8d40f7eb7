#include "report_command/report_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>

#include "base/run_error.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
#include "platform/read_only_files.h"
#include "platform/standard_streams.h"
#include "report_command/byte_output.h"
#include "report_command/call_order.h"
#include "report_command/call_rows.h"
#include "report_command/call_scan.h"
#include "report_command/call_writers.h"
#include "report_command/format_writers.h"
#include "report_command/host_sources.h"
#include "report_command/link_health.h"
#include "report_command/period.h"
#include "report_command/report_options.h"
#include "report_command/report_scan.h"
#include "report_command/sqlite_writer.h"

namespace tresk::report_command {

namespace {

bool Written(std::ostream& stream, const std::string& text) {
  stream << text;
  stream.flush();
  return static_cast<bool>(stream);
}

// Every line of a message goes out through the routine the classic run's messages take, so the
// bytes of a host's file or name (syspaths.cfg's paths) never reach the terminal as controls.
void WriteMessageLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    platform::WriteErrorLine(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

// The message, then each line of its detail (where it led, what to do), all under the prefix.
int Failed(const std::string& message, std::string_view detail = {}) {
  std::string text = "tresk report: " + message;
  while (!detail.empty()) {
    const std::size_t end = detail.find('\n');
    text += "\ntresk report: " + std::string(detail.substr(0, end));
    detail = end == std::string_view::npos ? std::string_view() : detail.substr(end + 1);
  }
  WriteMessageLines(text);
  return 1;
}

// Standard output that failed (a full disk, >/dev/full), with the system's reason.
int OutputFailed(const std::string& reason) {
  return Failed("cannot write to standard output (" + reason + ")");
}

// --check: the health view found a node that needs attention (cron mails on a non-zero status).
constexpr int kAttentionStatus = 4;

bool NeedsAttention(const ReportOptions& options, const ReportResults& results) {
  return options.check && AssessHealth(results, options.request.health).AnyNodeNeedsAttention();
}

// The HTML page shows at most this many failed calls with their lines.
constexpr std::size_t kPageFailedCalls = 200;

// The calls view is written as its rows come, in every format but the page.
bool StreamsCalls(const ReportOptions& options) {
  return (options.request.view == "calls" && options.format != "html") ||
         options.format == "sqlite";
}

// Link health and comparisons (the page shows both) need the period before as well.
bool ReadsPreviousPeriod(const ReportOptions& options) {
  return options.request.view == "health" || options.request.comparePrevious ||
         options.format == "html";
}

// What needs each call's own lines: how the failed calls ended (the failures view, the page).
bool ReadsCallLines(const ReportOptions& options) {
  return options.request.view == "failures" || ReadsPreviousPeriod(options);
}

CallScanOptions CallScanOptionsOf(const ReportOptions& options, const FoldOptions& fold) {
  CallScanOptions scan;
  scan.fold = fold;
  scan.withPrevious = ReadsPreviousPeriod(options);
  if (options.format == "html") {
    scan.keepLines = true;
    scan.latestFailedCalls = kPageFailedCalls;
  }
  return scan;
}

// The calls as they are read, to a writer of the calls view or the database; the results for
// what follows them (the database's view table, --check).
ReportResults WriteCallsView(const std::string& host, const HostSources& sources,
                             const ReportOptions& options, const TextStyle& style,
                             ByteOutput& out) {
  const ViewRequest& request = options.request;
  FoldOptions fold;
  fold.period = options.period;
  fold.nodes = request.nodes;
  // What follows the calls needs the nodes' rows at most (the database's nodes table, --check),
  // unless the database holds another view's table.
  fold.nodesOnly = request.view == "calls" || request.view == "nodes";
  // The database's days table of chosen nodes has a row per node and day.
  fold.daysByNode = request.view == "days" && !request.nodes.empty();
  CallScanOptions scan;
  scan.fold = fold;
  scan.withPrevious = ReadsPreviousPeriod(options);
  // Lines are shown for failed calls in text with --lines, in JSON and in the database.
  const bool database = options.format == "sqlite";
  scan.keepLines = options.format == "json" || database || request.logLines;

  const std::unique_ptr<CallWriter> writer =
      database ? MakeSqliteWriter(out, request)
               : MakeCallWriter(options.format, out, style, request.logLines);
  CallOrderRequest order;
  if (request.sort) {
    const std::vector<std::string> names = CallColumnNames();
    order.sortColumn = static_cast<std::size_t>(
        std::find(names.begin(), names.end(), *request.sort) - names.begin());
  }
  order.reverse = request.reverse;
  order.top = request.top;
  CallOrder ordered(order, [&](const CallRow& row) { writer->Row(row); });
  // Rows written as read are made by the threads that read them, where the writer can.
  if (!order.sortColumn && !order.reverse) scan.rowBytes = writer->rowBytes();
  scan.rowBytesAlone = scan.rowBytes && scan.rowBytes->BytesAlone();
  int64_t written = 0;

  writer->Begin(HeaderBeforeScan(host, sources, options.period));
  ReportResults results =
      ScanHostCalls(host, sources, scan, [&](CallRow&& row, std::string_view bytes) {
        if (request.failedOnly && !row.failed) return;
        if (!scan.rowBytes) {
          ordered.Add(std::move(row));
        } else if (!order.top || written++ < *order.top) {
          writer->RowBytes(row, bytes);
        }
      });
  ordered.Finish();
  writer->End(results);
  return results;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& arguments) {
  // Today is read once, so a report that runs across midnight keeps one period.
  const std::optional<Date> today = ParseHostDate(platform::TheClock().DateText());
  if (!today) return Failed("the system clock gives no usable date");

  const ParsedCommandLine parsed = ParseReportCommandLine(arguments, *today);
  if (!parsed.options) {
    WriteMessageLines(parsed.standardError);
    if (!parsed.standardOutput.empty() && !Written(std::cout, parsed.standardOutput)) {
      return Failed("cannot write to standard output");
    }
    return parsed.status;
  }
  const ReportOptions& options = *parsed.options;

  std::string output;
  int done = 0;
  try {
    platform::DosFileSystem files;
    const std::string host = options.host ? *options.host : files.CurrentDirectoryText();
    TextStyle style;
    style.boxed = !options.output && platform::StandardOutputIsTerminal();
    style.charset = platform::ReaderOutputCharset();
    const Period read = ReadsPreviousPeriod(options)
                            ? Period{PreviousPeriodOf(options.period).from, options.period.to}
                            : options.period;
    const HostSources sources = FindHostSources(files, host, *today, read);
    if (StreamsCalls(options)) {
      ByteOutput out(options.output);
      const ReportResults results = WriteCallsView(host, sources, options, style, out);
      out.Commit();
      if (const auto failure = platform::StandardOutputFailure()) return OutputFailed(*failure);
      return NeedsAttention(options, results) ? kAttentionStatus : 0;
    }
    FoldOptions fold;
    fold.period = options.period;
    fold.nodes = options.request.nodes;
    fold.daysByNode = FindFormat(options.format)->daysByNode ||
                      (options.request.view == "days" && !options.request.nodes.empty());
    fold.nodesOnly = options.request.view == "nodes" && !fold.daysByNode;
    const ReportResults results =
        ReadsCallLines(options) ? ScanHostCalls(host, sources, CallScanOptionsOf(options, fold),
                                                [](CallRow&&, std::string_view) {})
                                : ScanHost(host, sources, fold);
    output = FindFormat(options.format)->write(results, options.request, style);
    if (NeedsAttention(options, results)) done = kAttentionStatus;
    if (options.output) {
      platform::ReplaceFileWith(*options.output, output);
      return done;
    }
  } catch (const base::RunError& error) {
    return Failed(error.what(), error.detail());
  } catch (const std::bad_alloc&) {
    return Failed("out of memory");
  }
  // Through the platform's writer, so that a console that takes Unicode gets the boxes as such.
  platform::WriteStandardOutput(output);
  if (const auto failure = platform::StandardOutputFailure()) return OutputFailed(*failure);
  return done;
}

}  // namespace tresk::report_command
