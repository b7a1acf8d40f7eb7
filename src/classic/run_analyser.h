#pragma once
// The whole run, top to bottom, and the program's top level around it.

#include <string>
#include <string_view>
#include <vector>

#include "classic/run_options.h"
#include "session/host_session.h"

namespace tresk::classic {

// The command tail: the program's arguments joined by single blanks.
std::string CommandTail(const std::vector<std::string>& arguments);

// What a finished run gives: the report's DOS name, and the warnings about calls its window
// hides (without the program's prefix).
struct RunOutcome {
  std::string report;
  std::vector<std::string> warnings;
};

// One straight run of the analyser: the trace opened, the start-up checks, the report file
// opened, the logs archived, the day files scanned into the node table, the report written,
// the trace closed and the report shown. Throws RunError when a step fails and ProgramEnd when
// a start-up check ends the program.
RunOutcome RunAnalyser(session::HostSession& host, const RunOptions& options);

// RunAnalyser with the program's one catch: a failure is shown on standard error (and on the
// screen) and gives exit status 1; a ProgramEnd gives its own status (3 for the start-up stops);
// a finished run whose deferred failures were noted, or whose output could not be written,
// gives 2; otherwise 0. The command tail is read once (ReadRunOptions); its warnings go to
// standard error first.
int MainProgram(std::string_view commandTail);

}  // namespace tresk::classic
