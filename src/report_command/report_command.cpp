#include "report_command/report_command.h"

#include <iostream>

#include "base/run_error.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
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

int Failed(const std::string& message) {
  std::cerr << "tresk report: " << message << '\n';
  return 1;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& arguments) {
  // Today is read once, so a report that runs across midnight keeps one period.
  const std::optional<Date> today = ParseHostDate(platform::TheClock().DateText());
  if (!today) return Failed("the system clock gives no usable date");

  const ParsedCommandLine parsed = ParseReportCommandLine(arguments, *today);
  if (!parsed.options) {
    if (!parsed.standardError.empty()) std::cerr << parsed.standardError;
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
    style.charset = platform::OutputCharset();
    output = FindFormat(options.format)->write(results, options.request, style);
    if (options.output) {
      platform::ReplaceFileWith(*options.output, output);
      return 0;
    }
  } catch (const base::RunError& error) {
    return Failed(error.what());
  } catch (const std::bad_alloc&) {
    return Failed("out of memory");
  }
  // Through the platform's writer, so that a console that takes Unicode gets the boxes as such.
  platform::WriteStandardOutput(output);
  if (platform::StandardOutputFailure()) return Failed("cannot write to standard output");
  return 0;
}

}  // namespace tresk::report_command
