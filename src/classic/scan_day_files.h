#pragma once
// The scan phase of a run: every day file of the window that exists, opened through the open
// trace and read into the node table, with the progress told as it goes.

#include <cstdint>
#include <string_view>

#include "analysis/node_table.h"
#include "classic/day_window.h"
#include "classic/file_numbers.h"
#include "classic/scan_progress.h"
#include "session/host_session.h"

namespace tresk::classic {

// For each day of the window tells progress and scans the day file of today's year (today:
// "MM-DD-YYYY") in the data directory if there is one; gives the table of their calls, counted
// to today.
analysis::NodeTableRows ScanDayFiles(session::HostSession& host, std::string_view dataDir,
                                     DayWindow window, std::string_view today,
                                     ScanProgress& progress);

// Reads one day file on file number 2 and folds each call record into table.
void ScanDayFile(session::HostSession& host, std::string_view path, analysis::NodeTableRows& table);

}  // namespace tresk::classic
