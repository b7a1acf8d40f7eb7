#include "classic/archive_logs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/call_dates.h"
#include "analysis/call_keywords.h"
#include "analysis/log_placement.h"
#include "base/run_error.h"
#include "base/text.h"
#include "classic/file_numbers.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
#include "platform/read_only_files.h"
#include "platform/shell_operations.h"
#include "session/identity.h"
#include "session/shell_step.h"
#include "session/traced_open.h"

namespace tresk::classic {

namespace {

bool IsCallStart(std::string_view line) {
  return analysis::MarksCallStart(analysis::RecordText(line));
}

// The date of the log's last call, from its last few kilobytes; read past the open trace, as the
// copy reads the log. Nothing when it cannot be read: it only feeds a warning.
std::optional<analysis::Date> LastCallOf(session::HostSession& host, const std::string& log) {
  try {
    return analysis::LastCallDateOf(host.files().ResolvePath(log), log);
  } catch (const base::RunError&) {
    return std::nullopt;
  }
}

// The stretches of the day file that hold calls none of the logs going into it holds: those of
// a log rotated away since it was archived, which the copy would drop. Read past the open trace,
// as the copy reads. None when the day file is missing, empty or cannot be read: then the copy
// goes as it always has.
std::vector<std::pair<uint64_t, uint64_t>> CallsToKeep(session::HostSession& host,
                                                       const std::string& dayFile,
                                                       const std::vector<std::string>& logs) {
  std::vector<std::pair<uint64_t, uint64_t>> kept;
  try {
    const std::filesystem::path path = host.files().ResolvePath(dayFile);
    if (platform::RegularFileSize(path).value_or(0) == 0) return kept;
    std::vector<analysis::NamedFile> sources;
    sources.reserve(logs.size());
    for (const std::string& log : logs) sources.push_back({host.files().ResolvePath(log), log});
    for (const analysis::ByteRange& range : analysis::CallsNoLogHolds({path, dayFile}, sources)) {
      kept.emplace_back(range.begin, range.end);
    }
  } catch (const base::RunError&) {
    kept.clear();
  }
  return kept;
}

}  // namespace

std::vector<ArchivedLog> ArchiveLogs(session::HostSession& host,
                                     const hostcfg::SystemPathRecord& paths) {
  const std::string dataDir = base::TrimPath(paths.dataDir);
  std::vector<ArchivedLog> archived;
  // The logs with a call line, by the day file of their first call, in the order they are
  // looked at (network.log, the newest, first).
  std::vector<std::pair<std::string, std::vector<std::string>>> days;
  for (int order = 0; order < analysis::kLogCount; ++order) {
    const std::string log = dataDir + "\\" + analysis::LogName(order);
    if (!session::FileExists(host, log)) continue;

    platform::DosFile file = session::TracedOpen(
        host, log,
        platform::OpenWay{.mode = platform::OpenMode::Input, .access = platform::Access::Read},
        kLogFileNumber);
    std::optional<std::string> callLine;
    try {
      // Only the call line is kept: a long line before it is never held twice.
      while (!callLine && !file.AtEnd()) {
        const std::string_view line = file.ReadLine();
        if (IsCallStart(line)) callLine = std::string(line);
      }
    } catch (const std::bad_alloc&) {
      throw base::RunError("Out of memory", log);
    }
    file.Close();
    if (!callLine) continue;

    const std::optional<std::string> dayFile = analysis::DayFileOfCallLine(*callLine);
    if (!dayFile) {
      platform::WriteErrorLine(
          session::ProgramShortName + ": " + log +
          ": the first call line has no usable year; the log was not archived");
      host.NoteDeferredFailure();
      continue;
    }
    auto day = std::find_if(days.begin(), days.end(), [&](const auto& d) {
      return base::UpperCase(d.first) == base::UpperCase(*dayFile);
    });
    if (day == days.end()) day = days.insert(days.end(), {*dayFile, {}});
    day->second.push_back(log);
    archived.push_back({dataDir + "\\" + *dayFile, callLine->substr(6, 10), LastCallOf(host, log)});
  }
  for (auto& [dayFile, logs] : days) {
    const std::string destination = dataDir + "\\" + dayFile;
    // Several logs may have begun that day: all go into its day file, the oldest first, behind
    // the calls of those that are gone.
    std::reverse(logs.begin(), logs.end());
    std::vector<std::pair<uint64_t, uint64_t>> kept = CallsToKeep(host, destination, logs);
    if (logs.size() == 1 && kept.empty()) {
      session::RunShell(host, platform::CopyBetween(host.files(), logs.front(), destination));
    } else {
      platform::FileJoin join = platform::JoinBetween(host.files(), logs, destination);
      join.keptOfDestination = std::move(kept);
      session::RunShell(host, join);
    }
  }
  return archived;
}

}  // namespace tresk::classic
