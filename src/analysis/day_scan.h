#pragma once
// The scan phase: every day file of the window, read line by line into call records that are
// folded into NodeTable, with a progress line on the screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "session/host_session.h"

namespace tresk {

class NodeTableRows;
namespace platform {
class LineReader;
}

// The file number the day file is read through.
constexpr int16_t kDayFileNumber = 2;

// The day file of a two-digit year and a 0-based day of the year, in the data directory:
// <dataDir>\netlog<yy>.<ddd>.
std::string DayFileName(std::string_view yy, int16_t day);

// Share of the window done when day d is reached, in percent: 0 for the first day, never 100.
double ProgressValue(int32_t day, int32_t firstDay, int32_t lastDay);
// "Progress    ###%": the value right-aligned in three positions, a half rounded away from zero.
std::string ProgressText(double value);

// Empties NodeTable, then for each day from firstDay to lastDay (none when firstDay > lastDay)
// shows the progress line on row 10 and scans the day file of the current year if there is one.
void ScanDayFiles(HostSession& session, int16_t firstDay, int16_t lastDay);

// Reads one day file on file number 2 and hands each call record to AddCallRecord.
void ScanDayFile(HostSession& session, std::string_view path);
// The lines a reader gives, assembled into call records and folded into table; a failure of the
// reader is a RunError naming dosName.
void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName, NodeTableRows& table);

}  // namespace tresk
