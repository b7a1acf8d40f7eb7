#pragma once
// Reading one day file: its lines assembled into call records that are folded into the node
// table, by one reader or, for a large file, by worker threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/node_table.h"

namespace tresk::platform {
class DosFile;
class LineReader;
}  // namespace tresk::platform

namespace tresk::analysis {

// The day file of a two-digit year and a 0-based day of the year, in the data directory (a DOS
// path, trailing blanks and backslash dropped): <dataDir>\netlog<yy>.<ddd>.
std::string DayFileName(std::string_view dataDir, std::string_view yy, int16_t day);

// Folds each call record of the open day file into table. A large file is shared out among
// worker threads, each reading it through the open file.
void FoldDayFile(platform::DosFile& file, NodeTableRows& table);
// The lines a reader gives, assembled into call records and folded into table; a failure of the
// reader is a RunError naming dosName.
void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName, NodeTableRows& table);

}  // namespace tresk::analysis
