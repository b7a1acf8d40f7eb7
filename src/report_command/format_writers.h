#pragma once
// The output formats of the report mode, by name. Each writes one view of the results; none
// computes a figure of its own.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
std::string WriteJson(const ReportResults& results, const ViewRequest& request, const TextStyle&);

}  // namespace tresk::report_command
