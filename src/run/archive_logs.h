#pragma once
// Archiving of the host's network logs into day files, named after the day of each log's first
// call, where the scan finds them.

#include <optional>
#include <string>
#include <string_view>

namespace tresk {

// The logs in the order they are copied; a later one wins a day shared with an earlier one.
std::string LogName(int order);

// The day-file name part "netlog<yy>.<ddd>" of a call-start line, or nothing when the line's
// year characters could make the name point elsewhere than a file of the data directory.
std::optional<std::string> DayFileOfCallLine(std::string_view callLine);

// The copy command for one log; paths holding blanks are quoted.
std::string CopyCommand(std::string_view source, std::string_view destination);

void ArchiveLogs();

}  // namespace tresk
