#include <iostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "classic/help_text.h"
#include "classic/run_analyser.h"
#include "platform/process_guards.h"
#include "platform/screen.h"
#include "report_command/report_command.h"

int main(int argc, char** argv) {
  // Before anything opens a file or writes: with a standard stream closed, the first file opened
  // would take its place.
  if (!tresk::platform::GuardStandardDescriptors()) return 1;
  tresk::platform::IgnoreWriteSignals();
  tresk::platform::ShareAllocatorAmongThreads();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The word "report" first, in any letter case as the classic words are, chooses the report
  // mode; every other command line is a classic run's.
  if (!arguments.empty() && tresk::base::UpperCase(arguments.front()) == "REPORT") {
    return tresk::report_command::RunReportCommand({arguments.begin() + 1, arguments.end()});
  }
  // Asked about itself: answer before any screen or file is touched, so no trace is started.
  if (const tresk::classic::InfoRequest request = tresk::classic::InfoRequestOf(arguments);
      request != tresk::classic::InfoRequest::None) {
    std::cout << (request == tresk::classic::InfoRequest::Usage ? tresk::classic::UsageText()
                                                                : tresk::classic::VersionText());
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "tresk: cannot write to standard output\n";
      return 1;
    }
    return 0;
  }

  tresk::platform::TheScreen().SetRenderer(tresk::platform::RendererForStandardOutput());
  return tresk::classic::MainProgram(tresk::classic::CommandTail(arguments));
}
