#pragma once
// Reads the host's files once, through the call-record assembly the classic scan uses, into the
// results of every view.

#include <string>

#include "report_command/host_sources.h"
#include "report_command/view_fold.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// How many threads read files beside the one that folds: as many as the classic scan shares a
// day file among on this machine, up to four.
unsigned ReadingThreads();

// The files of `sources` in their order, folded by `options`; the header names the host as
// `host` and lists what was read. With readers, files up to a few megabytes (a day's log) are
// read by them, a few at a time; the calls are folded in file order all the same, so the
// results are those of one reader.
ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options, unsigned readers = ReadingThreads());

// Marks the days of the results that have a day file, and lists in the header those with
// neither a day file nor a call, and those whose calls came from the current logs only.
void NoteDayFiles(ReportResults& results, const HostSources& sources);

}  // namespace tresk::report_command
