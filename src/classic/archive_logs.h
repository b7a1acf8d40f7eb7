#pragma once
// Archiving of the host's network logs into day files, named after the day of each log's first
// call, where the scan finds them.

#include <vector>

#include "analysis/log_files.h"
#include "classic/window_warnings.h"
#include "hostcfg/system_paths.h"
#include "session/host_session.h"

namespace tresk::classic {

// Copies each log that has a call line onto the day file of its first call, in the data
// directory. Logs whose first calls fall on the same day all go into its day file, the oldest
// (the highest number) first, joined as text; a log alone is copied byte for byte. Gives what
// it learnt of each log it copied.
std::vector<ArchivedLog> ArchiveLogs(session::HostSession& host,
                                     const hostcfg::SystemPathRecord& paths);

}  // namespace tresk::classic
