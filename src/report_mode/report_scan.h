#pragma once
// Reads the host's files once, through the call-record assembly the classic scan uses, into the
// results of every view.

#include <string>

#include "report_mode/host_sources.h"
#include "report_mode/view_fold.h"
#include "report_mode/view_results.h"

namespace tresk::report_mode {

// The files of `sources` in their order, folded by `options`; the header names the host as
// `host` and lists what was read.
ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options);

}  // namespace tresk::report_mode
