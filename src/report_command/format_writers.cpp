/*
 * Keeps the output formats in one table, built on the first call, and looks them up by name, so a
 * new entry there is found by FindFormat too.
 */
#include "report_command/format_writers.h"

#include <sstream>

#include "report_command/html_writer.h"

namespace tresk::report_command {

const std::vector<FormatEntry>& FormatWriters() {
  static const std::vector<FormatEntry> formats = {
      {"text", WriteText},
      {"csv", WriteCsv},
      {"tsv", WriteTsv},
      {"json", WriteJson},
      // Every view on one page, with the traffic per day stacked by node.
      {"html",
       [](const ReportResults& results, const ViewRequest& request, const TextStyle&) {
         std::ostringstream page;
         WriteHtmlReport(results, request.health, page);
         return page.str();
       },
       true},
  };
  return formats;
}

// The match is exact, case included; null means an unknown name, and the pointer stays valid
// because the table is static and const.
const FormatEntry* FindFormat(std::string_view name) {
  for (const FormatEntry& entry : FormatWriters()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace tresk::report_command
