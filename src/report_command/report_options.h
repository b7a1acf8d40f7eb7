#pragma once
// The command line of `tresk report`: Linux-style long options, --help, and status 2 for every
// usage error.

#include <optional>
#include <string>
#include <vector>

#include "report_command/view_results.h"
#include "report_command/view_table.h"

namespace tresk::report_command {

struct ReportOptions {
  std::optional<std::string> host;  // --host; the current directory when absent
  Period period;
  std::string format = "text";
  ViewRequest request;
  std::optional<std::string> output;
  bool check = false;  // --check: exit status 4 when the health view finds a node in need
};

// Either options to run with, or what to print and the status to end with (--help, an error).
struct ParsedCommandLine {
  std::optional<ReportOptions> options;
  int status = 0;
  std::string standardOutput;
  std::string standardError;
};

// The arguments after the word "report"; today's date for the periods.
ParsedCommandLine ParseReportCommandLine(const std::vector<std::string>& arguments, Date today);

}  // namespace tresk::report_command
