#pragma once
// Archiving of the host's network logs into day files, named after the day of each log's first
// call, where the scan finds them.

#include <optional>
#include <string>
#include <string_view>

#include "analysis/log_files.h"

namespace tresk {

// The copy command for one log; paths holding blanks are quoted.
std::string CopyCommand(std::string_view source, std::string_view destination);

void ArchiveLogs();

}  // namespace tresk
