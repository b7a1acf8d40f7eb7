#pragma once
// The query database (--format sqlite): one SQLite file, written in one transaction to the
// output's temporary and renamed into place by the output. Tables: calls (one row per call of
// the period, with log_lines for the failed ones), the view's rows in a table named after the
// view, and period (the header); indexed by date and node. The calls go in as they are read.

#include <memory>

#include "report_command/byte_output.h"
#include "report_command/call_writers.h"
#include "report_command/view_table.h"

namespace tresk::report_command {

// Whether this build has SQLite (a build without it says so when asked for a database).
bool SqliteBuilt();

// Writes into out.temporary(); out must have a path.
std::unique_ptr<CallWriter> MakeSqliteWriter(ByteOutput& out, const ViewRequest& request);

}  // namespace tresk::report_command
