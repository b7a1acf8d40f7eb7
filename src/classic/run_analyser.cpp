#include "classic/run_analyser.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "classic/archive_logs.h"
#include "classic/day_window.h"
#include "classic/error_messages.h"
#include "classic/file_numbers.h"
#include "classic/scan_day_files.h"
#include "classic/scan_progress.h"
#include "classic/startup_config.h"
#include "classic/window_warnings.h"
#include "classic_report/write_report.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
#include "platform/read_only_files.h"
#include "platform/screen.h"
#include "platform/standard_streams.h"
#include "platform/tree_lock.h"
#include "session/identity.h"
#include "session/screen_layout.h"
#include "session/shell_step.h"
#include "session/traced_open.h"

namespace tresk::classic {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

namespace {
// Whether the data directory holds a day file of that name with something in it, from one
// listing taken when first asked; never traced, as it opens nothing.
DayFilePresent DayFilesOf(platform::DosFileSystem& files, const std::string& dataDir) {
  auto names = std::make_shared<std::optional<std::set<std::string>>>();
  return [&files, dataDir, names](std::string_view name) {
    if (!*names) {
      names->emplace();
      try {
        const std::filesystem::path dir = files.ResolvePath(base::TrimPath(dataDir));
        for (const std::string& file : platform::RegularFilesIn(dir, dataDir)) {
          if (platform::RegularFileSize(dir / file).value_or(0) > 0) {
            (*names)->insert(base::UpperCase(file));
          }
        }
      } catch (const base::RunError&) {
        // Not listed: nothing is known to be hidden.
      }
    }
    return (*names)->count(base::UpperCase(name)) > 0;
  };
}
}  // namespace

RunOutcome RunAnalyser(session::HostSession& host, const RunOptions& options) {
  // One run at a time in a tree, taken before anything in it is touched.
  const platform::TreeLock lock =
      platform::TreeLock::Take(std::filesystem::current_path(), kOtherRunWait);
  const std::string traceName = session::StartTrace(host);
  session::ShowBanner();
  const StartupResult startup = LoadStartupConfig(host, options);
  const hostcfg::SystemPathRecord& paths = startup.paths;

  std::string reportPath = base::TrimPath(paths.mainDir) + "\\tresk.txt";
  platform::DosFile report = session::TracedOpen(
      host, reportPath, platform::OpenWay{.mode = platform::OpenMode::Output}, kReportFileNumber);
  session::ShowBanner(&report);

  const std::vector<ArchivedLog> archived = ArchiveLogs(host, paths);

  // Read once: a run that goes past midnight keeps the date it started with.
  const std::string today = platform::TheClock().DateText();
  const int16_t days = options.Days();
  const DayWindow window = ComputeDayWindow(today, days);
  RunOutcome outcome;
  outcome.warnings =
      WindowWarnings(archived, today, days, window, DayFilesOf(host.files(), paths.dataDir));
  ScreenProgress progress;
  analysis::NodeTableRows table = ScanDayFiles(host, paths.dataDir, window, today, progress);

  classic_report::WriteReport(report, table);
  report.Close();

  session::EndTrace(host, traceName, paths.mainDir);
  platform::TheScreen().ClearViewPort();
  session::RunShell(host, platform::FileShow{std::string(base::Trimmed(reportPath))});
  outcome.report = reportPath;
  return outcome;
}

int MainProgram(std::string_view commandTail) {
  const std::string prefix = session::ProgramShortName + ": ";
  ErrorMessages messages;
  const RunOptions options = ReadRunOptions(commandTail);
  for (const std::string& warning : options.warnings) {
    messages.Write(prefix + "warning: " + warning);
  }
  if (const std::optional<std::string> setting = platform::IgnoredCharsetSetting()) {
    messages.Write(prefix + "warning: TRESK_CHARSET=" + *setting +
                   " is not utf8, cp437 or ascii and is ignored");
  }

  int status = 0;
  platform::DosFileSystem files;
  session::HostSession host(files);
  std::string report;  // the report's DOS name, once a run has written it
  try {
    const RunOutcome outcome = RunAnalyser(host, options);
    report = outcome.report;
    for (const std::string& warning : outcome.warnings)
      messages.Write(prefix + "warning: " + warning);
    if (host.HadDeferredFailure()) status = 2;
  } catch (const base::ProgramEnd& end) {
    status = end.status();
    if (!end.line().empty() && !platform::ScreenShowsOnStandardError()) messages.Write(end.line());
    for (const std::string& line : end.advice()) messages.Write(line);
  } catch (const base::RunError& error) {
    platform::Screen& screen = platform::TheScreen();
    // Not behind the progress line or another half-written row.
    if (screen.CursorColumn() > 1) screen.PrintLine("");
    for (const std::string& line : FailureLines(error)) {
      screen.PrintLine(line);
      if (!platform::ScreenShowsOnStandardError()) messages.Write(line);
    }
    status = 1;
  } catch (const std::bad_alloc&) {
    // Where a file was being read the step says which; this is what is left.
    const std::string line = prefix + "Out of memory";
    platform::TheScreen().PrintLine(line);
    if (!platform::ScreenShowsOnStandardError()) messages.Write(line);
    status = 1;
  }
  platform::TheScreen().Finish();
  messages.WriteHeld();
  // Warnings written while the screen was drawn may have been drawn over; say it once more.
  if (status == 2) {
    messages.Write(prefix + "the run finished, but some files could not be written or were " +
                   "passed over (see the warnings above)");
  }
  if (const std::optional<std::string> failure = platform::StandardOutputFailure()) {
    std::string line =
        prefix + "the output could not be written to standard output (" + *failure + ")";
    if (status == 0 || status == 2) {
      line += "; the run finished, and " + report + " (" + files.ResolvePath(report).string() +
              ") holds the report";
      status = 2;
    }
    messages.Write(line);
  }
  return status;
}

}  // namespace tresk::classic
