#pragma once
// One view of the results as a table of typed cells: what the text, CSV, TSV and JSON writers
// write, each in its own way. Building it computes nothing new; it picks the view's rows and
// derived rates from ReportResults, then sorts and cuts them as asked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report_command/link_health.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

// What was asked for besides the period: the view and how its rows are ordered and cut.
struct ViewRequest {
  std::string view = "nodes";
  std::optional<std::string> sort;  // a column name of the view
  bool reverse = false;
  std::optional<int64_t> top;
  std::vector<int64_t> nodes;    // --node, ascending
  bool wide = false;             // --wide: every column of the nodes view in text, not the 80 fit
  bool failedOnly = false;       // --failed: the calls view's failed calls only
  bool logLines = false;         // --lines: a failed call's lines below its row in text
  bool comparePrevious = false;  // --compare previous: the nodes view beside the period before
  HealthLimits health;           // the health view's rules
};

enum class CellFormat {
  Integer,
  Decimal,  // a double, shown with one decimal in text
  CalendarDate,
  Flag,    // whether a day has a file: "yes" or "none" in text
  Answer,  // a yes-or-no answer: "yes" or "no" in text
  Shade,   // a count shown in text as a shade of the table's largest one
};

// Empty where a figure has no value (a rate over zero).
using Cell = std::variant<std::monostate, int64_t, double, Date, bool>;

struct Column {
  std::string name;     // in CSV and TSV headers and JSON keys
  std::string heading;  // in text
  CellFormat format;
};

struct ViewTable {
  std::string name;  // the view's name: the JSON key of its rows
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  std::optional<std::vector<Cell>> totals;  // over every row of the period, not only those shown
  std::string totalsLabel = "Total";
};

const std::vector<std::string>& ViewNames();
// The column names of a view (for --sort).
std::vector<std::string> ColumnNamesOf(std::string_view view, bool perNode, bool compare = false);

ViewTable BuildViewTable(const ReportResults& results, const ViewRequest& request);

}  // namespace tresk::report_command
