#pragma once
// Reads the host's files once, through the call-record assembly the classic scan uses, into the
// results of every view.

#include <cstdint>
#include <string>

#include "analysis/chunked_scan.h"
#include "report_command/host_sources.h"
#include "report_command/view_fold.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// How many threads read files beside the one that folds: as many as the classic scan shares a
// day file among on this machine, up to four.
unsigned ReadingThreads();

// How the files are shared out among threads.
struct ScanPlan {
  // Threads that read whole files, a few ahead of the one being folded; none: every file is
  // read by the folding thread.
  unsigned readers = 0;
  // The larger files are shared out in chunks by one set of workers for all of them, as the
  // classic scan's window is (when the chunk plan has workers); every call is folded in file
  // order by node (ShardedViewFold).
  uint64_t largestWholeFile = 8 << 20;
  analysis::ChunkPlan chunks;
};
// The plan for this machine with that many readers (none: no thread beside the folding one).
ScanPlan MachineScanPlan(unsigned readers = ReadingThreads());

// The files of `sources` in their order, folded by `options`; the header names the host as
// `host` and lists what was read. However the files are shared out, the calls are folded in
// file order, so the results are those of one reader.
ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options, const ScanPlan& plan = MachineScanPlan());

// Marks the days of the results that have a day file, and lists in the header those with
// neither a day file nor a call, and those whose calls came from the current logs only.
void NoteDayFiles(ReportResults& results, const HostSources& sources);

}  // namespace tresk::report_command
