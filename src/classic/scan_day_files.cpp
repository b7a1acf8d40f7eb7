#include "classic/scan_day_files.h"

#include <new>
#include <string>

#include "analysis/day_scan.h"
#include "base/dates.h"
#include "base/run_error.h"
#include "platform/dos_files.h"
#include "session/traced_open.h"

namespace tresk::classic {

analysis::NodeTableRows ScanDayFiles(session::HostSession& host, std::string_view dataDir,
                                     DayWindow window, std::string_view today,
                                     ScanProgress& progress) {
  analysis::NodeTableRows table(base::DayNumber(today, "MM-DD-YYYY"));
  const std::string_view yy = today.substr(today.size() >= 2 ? today.size() - 2 : 0);
  for (int32_t day = window.firstDay; day <= window.lastDay; ++day) {
    progress.DayReached(day, window);
    const std::string name = analysis::DayFileName(dataDir, yy, static_cast<int16_t>(day));
    if (!session::FileExists(host, name)) continue;
    ScanDayFile(host, name, table);
  }
  return table;
}

void ScanDayFile(session::HostSession& host, std::string_view path,
                 analysis::NodeTableRows& table) {
  platform::DosFile file = session::TracedOpen(
      host, path,
      platform::OpenWay{.mode = platform::OpenMode::Input, .access = platform::Access::Read},
      kDayFileNumber);
  try {
    analysis::FoldDayFile(file, table);
  } catch (const std::bad_alloc&) {
    // A line or a call record too long for the memory there is.
    throw base::RunError("Out of memory", std::string(path));
  }
  file.Close();
}

}  // namespace tresk::classic
