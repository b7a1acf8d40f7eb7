#pragma once
// The calls view's columns (CallRow, in view_results.h), as every writer takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report_command/view_results.h"

namespace tresk::report_command {

// One cell of a call row, as the writers take it.
using CallCell = std::variant<std::monostate, int64_t, double, bool, Date, std::string>;

struct CallColumn {
  std::string_view name;     // CSV, TSV and JSON; the SQLite column
  std::string_view heading;  // text
  // Sorted smallest first (what names or places the call), else largest first.
  bool ascending = false;
};

const std::vector<CallColumn>& CallColumns();
std::vector<std::string> CallColumnNames();
CallCell CallCellOf(const CallRow& row, std::size_t column);

// "HH:MM", or empty for a call-start line without a time.
std::string TimeText(int16_t minute);

// A failed call's lines, one text per line, with the cut mark last when lines were not kept;
// hostile bytes made harmless (ShownText).
std::vector<std::string> LogLinesOf(const CallRow& row);

// Orders a before b by the column (its own direction, turned by reverse); an empty cell comes
// last either way. Ties keep the order read.
bool CallBefore(const CallRow& a, const CallRow& b, std::size_t column, bool reverse);

}  // namespace tresk::report_command
