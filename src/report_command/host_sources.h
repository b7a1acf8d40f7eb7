#pragma once
// The files of a host that the report mode reads, found without changing anything in the tree:
// the day files of every year and the host's current logs.
//
// Each call is counted once. A day file is a copy of the logs whose first calls fell on its day,
// joined, taken by a classic run; the newest may have grown since. So a log whose text the day
// file holds whole, from a line start, is not read; where the day file ends inside a log's text
// (the log grew since it was copied), the day file is read up to where that log begins, and the
// log whole. A log not archived yet, or one rewritten since it was copied, is read as it stands.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_files.h"
#include "platform/dos_files.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

struct SourceFile {
  std::string dosName;  // as the host names it, in its data directory
  std::filesystem::path path;
  bool isLog = false;  // a current log rather than a day file
  // Only the lines that start before this offset: the rest is a log's, which is read instead.
  std::optional<uint64_t> before;
};

struct HostSources {
  std::string mainDir;  // the host's paths, as syspaths.cfg gives them
  std::string dataDir;
  // What to read, oldest first: by the date of the first call, which names the day files.
  std::vector<SourceFile> files;
  // The day files in the data directory (names in lower case), read or not.
  std::set<std::string> dayFiles;

  bool HasDayFile(Date date) const;
};

using analysis::DayFileNameOf;

// Finds the host whose main directory is hostDir (a path of this machine). Files that hold no
// call of the period are left out: those whose first valid call date lies after it, and those
// whose last lies before it. A log is written as its calls happen, so its calls stand in date
// order. A main directory without syspaths.cfg, or a data directory that
// cannot be read, is a RunError.
// The host's drive is mapped in files, and its current directory becomes the main directory.
HostSources FindHostSources(platform::DosFileSystem& files, std::string_view hostDir, Date today,
                            const Period& period);

}  // namespace tresk::report_command
