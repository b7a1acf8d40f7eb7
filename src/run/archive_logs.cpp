/*
 * Copies each log to a day file in the same data directory, named from the first call-start line
 * in the log. A log that is absent or holds no call start is skipped without a word; one whose
 * line gives no day file is reported and noted on the session, and the loop goes on.
 */
#include "run/archive_logs.h"

#include <iostream>
#include <optional>
#include <string>

#include "analysis/call_keywords.h"
#include "base/text.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/shell_operations.h"
#include "session/identity.h"
#include "session/shell_step.h"
#include "session/traced_open.h"

namespace tresk {

namespace {

bool IsCallStart(std::string_view line) {
  return MarksCallStart(RecordText(line));
}

}  // namespace

void ArchiveLogs(HostSession& session) {
  const std::string dataDir = TrimPath(SystemPaths.dataDir);
  for (int order = 0; order < kLogCount; ++order) {
    const std::string log = dataDir + "\\" + LogName(order);
    if (FileExists(session, log) != "Y") continue;

    platform::DosFile file = TracedOpen(session, log, "INPUT", "READ", 2, 0);
    std::string line(80, ' ');
    while (!file.AtEnd() && !IsCallStart(line)) line = file.ReadLine();
    file.Close();
    // The loop also stops at the end of the file, so the last line read is tested again.
    if (!IsCallStart(line)) continue;

    const std::optional<std::string> dayFile = DayFileOfCallLine(line);
    if (!dayFile) {
      std::cerr << ProgramShortName << ": " << log
                << ": the first call line has no usable year; the log was not archived\n";
      session.NoteDeferredFailure();
      continue;
    }
    RunShell(session, platform::CopyBetween(session.files(), log, dataDir + "\\" + *dayFile));
  }
}

}  // namespace tresk
