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

constexpr int kLogCount = 4;

std::string_view Mid(std::string_view text, std::size_t position, std::size_t count) {
  if (position > text.size()) return {};
  return text.substr(position - 1, count);
}

bool IsCallStart(std::string_view line) {
  return MarksCallStart(RecordText(line));
}

// Characters that would turn the year into a directory step, a drive, or break the command.
bool SafeNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 33 && std::string_view("\\/:\"*?<>|").find(c) == std::string_view::npos;
}

std::string Quoted(std::string_view path) {
  if (path.find(' ') == std::string_view::npos) return std::string(path);
  std::string quoted = "\"";
  quoted += path;
  quoted += '"';
  return quoted;
}

}  // namespace

std::string LogName(int order) {
  return order == 0 ? "network.log" : "netlog." + IntText(order);
}

std::optional<std::string> DayFileOfCallLine(std::string_view callLine) {
  const std::string_view date = Mid(callLine, 7, 10);
  const std::string_view year = Mid(callLine, 13, 4);
  const std::string_view yy = Mid(callLine, 15, 2);
  for (char c : yy) {
    if (!SafeNameCharacter(c)) return std::nullopt;
  }
  const int32_t index =
      DayNumber(date, "MM-DD-YYYY") - DayNumber("01-01-" + std::string(year), "MM-DD-YYYY");
  const int16_t d = RoundToInt16(index, "day index of " + std::string(date));
  return "netlog" + std::string(yy) + "." + ZeroPad(d, 3);
}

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
