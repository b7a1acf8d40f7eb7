#pragma once
// Whether the bytes of syspaths.cfg can be the host's path record at all. A file that cannot
// (a text file of paths, a record cut short, a blank directory) would otherwise lead the run to
// directories the host never named.

#include <optional>
#include <string>
#include <string_view>

namespace tresk::hostcfg {

// What the record looks like, as the message that stops the run describes it.
inline constexpr std::string_view kPathRecordLayout =
    "syspaths.cfg is a 360-byte record: three 40-byte fields at offsets 0, 40 and 80 (the main "
    "directory, a directory not used here, the data directory), each a DOS path padded with "
    "blanks, such as C:\\ODAX and C:\\ODAX\\DATA";

// Why the bytes read from syspaths.cfg (at most one record) cannot be the path record: shorter
// than the 120 bytes that hold the three paths, a blank main or data directory, or a line end
// inside one of them. Nothing when they can.
std::optional<std::string> PathRecordFault(std::string_view record);

}  // namespace tresk::hostcfg
