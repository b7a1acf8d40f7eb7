#pragma once
// The output formats of the report mode, by name. Each writes one view of the results; none
// computes a figure of its own.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report_command/link_health.h"
#include "report_command/text_style.h"
#include "report_command/view_results.h"
#include "report_command/view_table.h"

namespace tresk::report_command {

// The whole output of one format, as bytes. The style matters to the text format only.
using FormatWriter = std::function<std::string(const ReportResults& results,
                                               const ViewRequest& request, const TextStyle& style)>;

struct FormatEntry {
  std::string name;
  FormatWriter write;
  // The format draws every day's figures per node (DayRow::byNode), whatever the view.
  bool daysByNode = false;
};

// Every format, in the order --help lists them.
const std::vector<FormatEntry>& FormatWriters();
const FormatEntry* FindFormat(std::string_view name);

std::string WriteText(const ReportResults& results, const ViewRequest& request,
                      const TextStyle& style);
std::string WriteCsv(const ReportResults& results, const ViewRequest& request, const TextStyle&);
std::string WriteTsv(const ReportResults& results, const ViewRequest& request, const TextStyle&);
// The text format's header: what was read (host, period, files, days without a day file), and
// the counts of records that have no row (undated, without a node number).
std::vector<std::string> TextHeaderLines(const ReportHeader& header);
std::vector<std::string> TextCountLines(const ReportHeader& header);

// Below the failures view's table: for each of these nodes, how its failed calls ended, as
// the groups of their last lines (LastLineGroup).
std::vector<std::string> LastLineGroupLines(const ReportResults& results,
                                            const std::vector<int64_t>& nodes);

// Below the health view's table: the nodes that need attention with their reasons, and the
// days with neither a day file nor a call.
std::vector<std::string> HealthFindingLines(const HealthFindings& findings);

// A field of CSV (quoted where it must be) and of TSV (tabs and line ends as blanks).
std::string CsvField(const std::string& text);
std::string TsvField(std::string text);

std::string WriteJson(const ReportResults& results, const ViewRequest& request, const TextStyle&);

}  // namespace tresk::report_command
