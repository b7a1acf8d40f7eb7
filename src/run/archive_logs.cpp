#include "run/archive_logs.h"

#include <iostream>

#include "analysis/call_keywords.h"
#include "base/dates.h"
#include "base/numeric.h"
#include "base/run_error.h"
#include "base/text.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "session/identity.h"
#include "session/screen_layout.h"
#include "session/traced_open.h"

namespace tresk {

namespace {

bool IsCallStart(std::string_view line) {
  return MarksCallStart(RecordText(line));
}

std::string Quoted(std::string_view path) {
  if (path.find(' ') == std::string_view::npos) return std::string(path);
  std::string quoted = "\"";
  quoted += path;
  quoted += '"';
  return quoted;
}

}  // namespace

std::string CopyCommand(std::string_view source, std::string_view destination) {
  return "copy " + Quoted(source) + " " + Quoted(destination) + " > NUL";
}

void ArchiveLogs() {
  const std::string dataDir = TrimPath(SystemPaths.dataDir);
  for (int order = 0; order < kLogCount; ++order) {
    const std::string log = dataDir + "\\" + LogName(order);
    if (FileExists(log) != "Y") continue;

    TracedOpen(log, "INPUT", "READ", 2, 0);
    std::string line(80, ' ');
    while (!platform::AtEndOfFile(2) && !IsCallStart(line)) line = platform::ReadLine(2);
    platform::CloseFile(2);
    if (!IsCallStart(line)) continue;

    const std::optional<std::string> dayFile = DayFileOfCallLine(line);
    if (!dayFile) {
      std::cerr << ProgramShortName << ": " << log
                << ": the first call line has no usable year; the log was not archived\n";
      NoteDeferredFailure();
      continue;
    }
    RunShell(CopyCommand(log, dataDir + "\\" + *dayFile));
  }
}

}  // namespace tresk
