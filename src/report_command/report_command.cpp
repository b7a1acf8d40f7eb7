#include "report_command/report_command.h"

#include <iostream>
#include <string_view>

#include "base/run_error.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
#include "platform/read_only_files.h"
#include "platform/standard_streams.h"
#include "report_command/format_writers.h"
#include "report_command/host_sources.h"
#include "report_command/period.h"
#include "report_command/report_options.h"
#include "report_command/report_scan.h"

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
  try {
    platform::DosFileSystem files;
    const std::string host = options.host ? *options.host : files.CurrentDirectoryText();
    const HostSources sources = FindHostSources(files, host, *today, options.period);
    FoldOptions fold;
    fold.period = options.period;
    fold.nodes = options.request.nodes;
    fold.daysByNode = FindFormat(options.format)->daysByNode ||
                      (options.request.view == "days" && !options.request.nodes.empty());
    const ReportResults results = ScanHost(host, sources, fold);

    TextStyle style;
    style.boxed = !options.output && platform::StandardOutputIsTerminal();
    style.charset = platform::ReaderOutputCharset();
    output = FindFormat(options.format)->write(results, options.request, style);
    if (options.output) {
      platform::ReplaceFileWith(*options.output, output);
      return 0;
    }
  } catch (const base::RunError& error) {
    return Failed(error.what(), error.detail());
  } catch (const std::bad_alloc&) {
    return Failed("out of memory");
  }
  // Through the platform's writer, so that a console that takes Unicode gets the boxes as such.
  platform::WriteStandardOutput(output);
  if (platform::StandardOutputFailure()) return Failed("cannot write to standard output");
  return 0;
}

}  // namespace tresk::report_command
