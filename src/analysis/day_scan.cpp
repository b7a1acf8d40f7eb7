#include "analysis/day_scan.h"

#include <cmath>
#include <new>

#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "analysis/node_table.h"
#include "base/dates.h"
#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "session/traced_open.h"

namespace tresk::analysis {

std::string DayFileName(std::string_view dataDir, std::string_view yy, int16_t day) {
  std::string name = base::TrimPath(dataDir);
  name += "\\netlog";
  name += yy;
  name += '.';
  name += base::ZeroPad(day, 3);
  return name;
}

double ProgressValue(int32_t day, int32_t firstDay, int32_t lastDay) {
  return static_cast<double>(day - firstDay) * 100.0 / static_cast<double>(lastDay - firstDay + 1);
}

std::string ProgressText(double value) {
  std::string digits = std::to_string(static_cast<long long>(std::round(value)));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return "Progress    " + digits + "%";
}

NodeTableRows ScanDayFiles(session::HostSession& session, std::string_view dataDir,
                           DayWindow window, std::string_view today) {
  NodeTableRows table(base::DayNumber(today, "MM-DD-YYYY"));
  const std::string_view yy = today.substr(today.size() >= 2 ? today.size() - 2 : 0);
  for (int32_t day = window.firstDay; day <= window.lastDay; ++day) {
    platform::Screen& screen = platform::TheScreen();
    screen.Locate(10, 1);
    screen.Print(ProgressText(ProgressValue(day, window.firstDay, window.lastDay)));

    const std::string name = DayFileName(dataDir, yy, static_cast<int16_t>(day));
    if (session::FileExists(session, name) != "Y") continue;
    ScanDayFile(session, name, table);
  }
  return table;
}

void ScanDayFile(session::HostSession& session, std::string_view path, NodeTableRows& table) {
  platform::DosFile file = session::TracedOpen(session, path, "INPUT", "READ", kDayFileNumber, 0);
  try {
    // A large file is shared out among worker threads, each reading it through the open file.
    if (!ScanDayFileInChunks(file, table, MachineChunkPlan())) {
      FoldDayFileLines(file.TextInput(), file.name(), table);
    }
  } catch (const std::bad_alloc&) {
    // A line or a call record too long for the memory there is.
    throw base::RunError("Out of memory", std::string(path));
  }
  file.Close();
}

void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName,
                      NodeTableRows& table) {
  CallRecordAssembler assembler(
      CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
        AddCallRecord(table, record, keys);
      }));
  platform::ForEachLineOf(reader, dosName,
                          [&](std::string_view line) { assembler.AddReaderLine(line); });
  assembler.Finish();
}

}  // namespace tresk::analysis
