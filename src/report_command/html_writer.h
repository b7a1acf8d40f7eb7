#pragma once
// `tresk report --format html`: one self-contained page (inline style, inline SVG, one small
// script for sorting tables) drawn from the view results, so it shows the same figures as the
// other formats. It fetches nothing and reads well with scripts off.

#include <ostream>

#include "report_command/link_health.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// limits: the health view's rules, for the section of the links that need attention (results
// scanned with the period before, as ScanHostCalls gives them with withPrevious).
void WriteHtmlReport(const ReportResults& results, const HealthLimits& limits, std::ostream& out);

}  // namespace tresk::report_command
