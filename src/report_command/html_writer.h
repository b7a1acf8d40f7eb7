#pragma once
// `tresk report --format html`: one self-contained page (inline style, inline SVG, one small
// script for sorting tables) drawn from the view results, so it shows the same figures as the
// other formats. It fetches nothing and reads well with scripts off.

#include <ostream>

#include "report_command/view_results.h"

namespace tresk::report_command {

void WriteHtmlReport(const ReportResults& results, std::ostream& out);

}  // namespace tresk::report_command
