#pragma once
// `tresk report [options]`: the read-only analysis mode, from its command line to its output.

#include <string>
#include <vector>

namespace tresk::report_command {

// Runs the mode on the arguments after the word "report" and gives the exit status: 0 done,
// 1 the host could not be read or the output not written, 2 a usage error, 4 with --check when
// the health view finds a node that needs attention.
int RunReportCommand(const std::vector<std::string>& arguments);

}  // namespace tresk::report_command
