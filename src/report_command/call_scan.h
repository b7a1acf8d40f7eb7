#pragma once
// The pass of the report mode that also follows each call's lines: one row per call of the
// period with where it starts in its file, the failed calls' own lines, how they ended, and the
// period before for comparisons and link health. Each file is read once, in order, by one
// reader; memory is the longest call and the rows per node and day (plus the latest failed
// calls kept, when asked).

#include <cstddef>
#include <functional>
#include <string>

#include "report_command/call_rows.h"
#include "report_command/host_sources.h"
#include "report_command/view_fold.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// How many threads read files beside the one that folds in the calls' scan: as the nodes' scan
// has, up to eight, as each reader makes every call's row (and its bytes) there.
unsigned CallReadingThreads();

struct CallScanOptions {
  FoldOptions fold;                   // the period and the nodes asked for
  bool withPrevious = false;          // also the period of the same length just before it
  bool keepLines = false;             // the failed calls' own lines
  std::size_t latestFailedCalls = 0;  // kept in the results (with their lines)
  // Threads that read whole files beside the one that folds (none: it reads every file).
  unsigned readers = CallReadingThreads();
  // Each call's row also made into bytes, by the thread that reads it.
  const CallRowBytes* rowBytes = nullptr;
  // With rowBytes: the receiver takes of a row only its bytes and whether its call failed.
  bool rowBytesAlone = false;
};

// Takes each call of the period (of the nodes asked for), in file order, with its bytes from
// rowBytes (empty without); with rowBytesAlone, a row that holds only whether the call failed
// (where nothing else needs the rows).
using CallReceiver = std::function<void(CallRow&& row, std::string_view bytes)>;

// The header's part that is known before the files are read: the host, the period and the
// files to be read.
ReportHeader HeaderBeforeScan(const std::string& host, const HostSources& sources,
                              const Period& period);

// "Connect Time 12 seconds" as "Connect Time # seconds": each run of digits as one "#".
std::string MaskedNumbers(std::string_view line);

// The files of sources (which must cover the previous period when it is asked for), folded as
// ScanHost folds them, every call of the period also given to onCall.
ReportResults ScanHostCalls(const std::string& host, const HostSources& sources,
                            const CallScanOptions& options, const CallReceiver& onCall);

}  // namespace tresk::report_command
