#pragma once
// The scan phase: every day file of the window, read line by line into call records that are
// folded into the node table, with a progress line on the screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/node_table.h"
#include "session/host_session.h"

namespace tresk::platform {
class LineReader;
}

namespace tresk::analysis {

// The file number the day file is read through.
constexpr int16_t kDayFileNumber = 2;

// Which day files a scan reads: day indexes (0 for 1 January) of the current year, both ends
// included.
struct DayWindow {
  int16_t firstDay = 0;
  int16_t lastDay = 0;
  bool Empty() const { return firstDay > lastDay; }
};

// The day file of a two-digit year and a 0-based day of the year, in the data directory (a DOS
// path, trailing blanks and backslash dropped): <dataDir>\netlog<yy>.<ddd>.
std::string DayFileName(std::string_view dataDir, std::string_view yy, int16_t day);

// Share of the window done when day d is reached, in percent: 0 for the first day, never 100.
double ProgressValue(int32_t day, int32_t firstDay, int32_t lastDay);
// "Progress    ###%": the value right-aligned in three positions, a half rounded away from zero.
std::string ProgressText(double value);

// For each day of the window shows the progress line on row 10 and scans the day file of today's
// year (today: "MM-DD-YYYY") in the data directory if there is one; gives the table of their
// calls, counted to today.
NodeTableRows ScanDayFiles(session::HostSession& session, std::string_view dataDir,
                           DayWindow window, std::string_view today);

// Reads one day file on file number 2 and folds each call record into table.
void ScanDayFile(session::HostSession& session, std::string_view path, NodeTableRows& table);
// The lines a reader gives, assembled into call records and folded into table; a failure of the
// reader is a RunError naming dosName.
void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName, NodeTableRows& table);

}  // namespace tresk::analysis
