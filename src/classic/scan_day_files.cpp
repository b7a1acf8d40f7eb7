#include "classic/scan_day_files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/chunked_scan.h"
#include "analysis/day_scan.h"
#include "base/dates.h"
#include "base/run_error.h"
#include "platform/dos_files.h"
#include "session/traced_open.h"

namespace tresk::classic {

namespace {

// The day file of that name if it is there and large enough to be shared out, found without
// opening anything and without the trace: where the workers read it ahead.
std::optional<analysis::PlannedDayFile> PlanDayFile(platform::DosFileSystem& files,
                                                    const std::string& name,
                                                    const analysis::ChunkPlan& plan) {
  try {
    if (files.KindOf(name) != platform::FileKind::File) return std::nullopt;
    analysis::PlannedDayFile file{name, files.ResolvePath(name), 0};
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(file.path, error);
    if (error || !analysis::SharedInChunks(length, plan)) return std::nullopt;
    file.length = length;
    return file;
  } catch (const base::RunError&) {
    return std::nullopt;  // the traced open meets it, and says what it is
  }
}

void OpenAndFold(session::HostSession& host, std::string_view path,
                 const std::function<void(platform::DosFile&)>& fold) {
  platform::DosFile file = session::TracedOpen(
      host, path,
      platform::OpenWay{.mode = platform::OpenMode::Input, .access = platform::Access::Read},
      kDayFileNumber);
  try {
    fold(file);
  } catch (const std::bad_alloc&) {
    // A line or a call record too long for the memory there is.
    throw base::RunError("Out of memory", std::string(path));
  }
  file.Close();
}

}  // namespace

analysis::NodeTableRows ScanDayFiles(session::HostSession& host, std::string_view dataDir,
                                     DayWindow window, std::string_view today,
                                     ScanProgress& progress) {
  const int32_t todayNumber = base::DayNumber(today, "MM-DD-YYYY");
  const std::string_view yy = today.substr(today.size() >= 2 ? today.size() - 2 : 0);
  auto nameOf = [&](int32_t day) {
    return analysis::DayFileName(dataDir, yy, static_cast<int16_t>(day));
  };
  const analysis::ChunkPlan plan = analysis::MachineChunkPlan();
  if (plan.workers == 0) {
    // One core: one reader folds each file into the table.
    analysis::NodeTableRows table(todayNumber);
    for (int32_t day = window.firstDay; day <= window.lastDay; ++day) {
      progress.DayReached(day, window);
      const std::string name = nameOf(day);
      if (session::FileExists(host, name)) ScanDayFile(host, name, table);
    }
    return table;
  }
  // The large files are planned before the first is opened, so the workers read on from one
  // to the next while this thread opens them in order.
  std::vector<analysis::PlannedDayFile> planned;
  std::map<int32_t, std::size_t> plannedOfDay;
  for (int32_t day = window.firstDay; day <= window.lastDay; ++day) {
    if (auto file = PlanDayFile(host.files(), nameOf(day), plan)) {
      plannedOfDay[day] = planned.size();
      planned.push_back(std::move(*file));
    }
  }
  analysis::DayWindowScan scan(std::move(planned), todayNumber, plan);
  std::string lastScanned;  // the calls of the files up to it may still be being folded
  for (int32_t day = window.firstDay; day <= window.lastDay; ++day) {
    progress.DayReached(day, window);
    const std::string name = nameOf(day);
    if (!session::FileExists(host, name)) continue;
    lastScanned = name;
    const auto found = plannedOfDay.find(day);
    OpenAndFold(host, name, [&](platform::DosFile& file) {
      if (found == plannedOfDay.end()) {
        scan.FoldOther(file);
      } else {
        scan.Fold(found->second, file);
      }
    });
  }
  try {
    return scan.Table();
  } catch (const std::bad_alloc&) {
    throw base::RunError("Out of memory", lastScanned);
  }
}

void ScanDayFile(session::HostSession& host, std::string_view path,
                 analysis::NodeTableRows& table) {
  OpenAndFold(host, path, [&](platform::DosFile& file) { analysis::FoldDayFile(file, table); });
}

}  // namespace tresk::classic
