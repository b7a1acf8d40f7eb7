/*
 * Runs the analyser from start to exit status. RunAnalyser does the work in a fixed order:
 * configuration, report file, archiving, scan, report, display. MainProgram owns the file system
 * and session and turns the way the run ended into a status.
 */
#include "run/run_analyser.h"

#include <iostream>

#include "analysis/day_scan.h"
#include "base/run_error.h"
#include "base/text.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "platform/standard_streams.h"
#include "report/write_report.h"
#include "run/archive_logs.h"
#include "run/day_window.h"
#include "run/startup_config.h"
#include "session/identity.h"
#include "session/screen_layout.h"
#include "session/shell_step.h"
#include "session/traced_open.h"

namespace tresk {

namespace {
constexpr int16_t kReportFile = 1;
}

// Joins the arguments with single blanks: "a" and "b" become "a b". An empty argument after a
// non-empty one still adds its blank.
std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

namespace {
// Strips blanks only, not tabs, and returns a view into the caller's text, which must outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}
}  // namespace

void RunAnalyser(HostSession& session, std::string_view commandTail) {
  SetIdentityStrings();
  std::string traceName;
  OpenTrace(session, traceName, "OPEN");
  ShowBanner();
  LoadStartupConfig(session, commandTail);

  // SystemPaths is filled by LoadStartupConfig, so the path cannot be built earlier.
  const std::string reportPath = TrimPath(SystemPaths.mainDir) + "\\tresk.txt";
  platform::DosFile report = TracedOpen(session, reportPath, "OUTPUT", "", kReportFile, 0);
  ShowBanner(&report);

  // Archiving comes before the scan so that day files copied in this run can be scanned as well.
  ArchiveLogs(session);

  const int16_t days = DaysOption(commandTail);
  const DayWindow window = ComputeDayWindow(platform::TheClock().DateText(), days);
  ScanDayFiles(session, window.firstDay, window.lastDay);

  WriteReport(report, NodeTable);
  report.Close();

  OpenTrace(session, traceName, "CLOSE");
  platform::TheScreen().ClearViewPort();
  RunShell(session, platform::FileShow{std::string(Trimmed(reportPath))});
}

// Returns 0 for a full run, 2 when it finished with a deferred failure, 1 after a RunError, and
// the exception's own status after a ProgramEnd.
int MainProgram(std::string_view commandTail) {
  int status = 0;
  platform::DosFileSystem files;
  HostSession session(files);
  try {
    RunAnalyser(session, commandTail);
    if (session.HadDeferredFailure()) status = 2;
  } catch (const ProgramEnd& end) {
    status = end.status();
  } catch (const RunError& error) {
    const std::string message = ProgramShortName + ": " + error.what();
    platform::Screen& screen = platform::TheScreen();
    // Not behind the progress line or another half-written row.
    if (screen.CursorColumn() > 1) screen.PrintLine("");
    screen.PrintLine(message);
    // Repeated on standard error only when the screen does not already show there, so the message
    // is not seen twice.
    if (!platform::ScreenShowsOnStandardError()) std::cerr << message << '\n';
    status = 1;
  }
  platform::TheScreen().Finish();
  // Warnings written while the screen was drawn may have been drawn over; say it once more.
  if (status == 2) {
    std::cerr << ProgramShortName << ": the run finished, but some day files could not be written"
              << " (see the warnings above)\n";
  }
  return status;
}

}  // namespace tresk
