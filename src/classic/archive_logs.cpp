#include "classic/archive_logs.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/call_keywords.h"
#include "base/run_error.h"
#include "base/text.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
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

void ArchiveLogs(HostSession& session, const SystemPathRecord& paths) {
  const std::string dataDir = TrimPath(paths.dataDir);
  // The logs with a call line, by the day file of their first call, in the order they are
  // looked at (network.log, the newest, first).
  std::vector<std::pair<std::string, std::vector<std::string>>> days;
  for (int order = 0; order < kLogCount; ++order) {
    const std::string log = dataDir + "\\" + LogName(order);
    if (FileExists(session, log) != "Y") continue;

    platform::DosFile file = TracedOpen(session, log, "INPUT", "READ", 2, 0);
    std::optional<std::string> callLine;
    try {
      // Only the call line is kept: a long line before it is never held twice.
      while (!callLine && !file.AtEnd()) {
        const std::string_view line = file.ReadLine();
        if (IsCallStart(line)) callLine = std::string(line);
      }
    } catch (const std::bad_alloc&) {
      throw RunError("Out of memory", log);
    }
    file.Close();
    if (!callLine) continue;

    const std::optional<std::string> dayFile = DayFileOfCallLine(*callLine);
    if (!dayFile) {
      platform::WriteErrorLine(
          ProgramShortName + ": " + log +
          ": the first call line has no usable year; the log was not archived");
      session.NoteDeferredFailure();
      continue;
    }
    auto day = std::find_if(days.begin(), days.end(), [&](const auto& d) {
      return UpperCase(d.first) == UpperCase(*dayFile);
    });
    if (day == days.end()) day = days.insert(days.end(), {*dayFile, {}});
    day->second.push_back(log);
  }
  for (auto& [dayFile, logs] : days) {
    const std::string destination = dataDir + "\\" + dayFile;
    if (logs.size() == 1) {
      RunShell(session, platform::CopyBetween(session.files(), logs.front(), destination));
    } else {
      // Several logs began that day: all go into its day file, the oldest first.
      std::reverse(logs.begin(), logs.end());
      RunShell(session, platform::JoinBetween(session.files(), logs, destination));
    }
  }
}

}  // namespace tresk
