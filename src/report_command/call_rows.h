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

// A date as YYYY-MM-DD into ten characters, a minute of the day as HH:MM into five.
void WriteIsoDate(Date date, char* into);
void WriteTime(int16_t minute, char* into);

// Each cell of a row in column order, as the writers of many rows take them, without making a
// text of any: visit gets std::monostate (no value), int64_t, double, bool or std::string_view
// (dates, times, words, the file as shownFile gives it).
template <typename Visit>
void VisitCallCells(const CallRow& row, std::string_view shownFile, Visit&& visit) {
  char date[10];
  WriteIsoDate(row.date, date);
  visit(std::string_view(date, sizeof date));
  char time[5];
  if (row.minute < 0) {
    visit(std::monostate{});
  } else {
    WriteTime(row.minute, time);
    visit(std::string_view(time, sizeof time));
  }
  visit(row.node);
  visit(std::string_view(row.answered ? "answered" : "placed"));
  auto optional = [&](const auto& value) {
    if (value) {
      visit(*value);
    } else {
      visit(std::monostate{});
    }
  };
  optional(row.kbSent);
  optional(row.kbReceived);
  visit(row.sendOk);
  visit(row.receiveOk);
  visit(row.failed);
  optional(row.connectSeconds);
  optional(row.maxPacket);
  visit(shownFile);
  visit(static_cast<int64_t>(row.line));
}

// A writer of the calls view whose bytes for a row depend on that row alone (and on its file's
// name as the rows show it), so they can be made on the threads that read the files. Both are
// called from any thread at once.
class CallRowBytes {
 public:
  virtual ~CallRowBytes() = default;
  // The file's name as each of its rows shows it.
  virtual std::string FileField(std::string_view file) const = 0;
  // The row's bytes, with fileField from FileField, appended to `into`.
  virtual void Append(const CallRow& row, std::string_view fileField, std::string& into) const = 0;
  // Whether the writer takes nothing of a row but these bytes (and whether its call failed).
  virtual bool BytesAlone() const { return false; }
};

// "HH:MM", or empty for a call-start line without a time.
std::string TimeText(int16_t minute);

// A failed call's lines, one text per line, with the cut mark last when lines were not kept;
// hostile bytes made harmless (ShownText).
std::vector<std::string> LogLinesOf(const CallRow& row);

// Orders a before b by the column (its own direction, turned by reverse); an empty cell comes
// last either way. Ties keep the order read.
bool CallBefore(const CallRow& a, const CallRow& b, std::size_t column, bool reverse);

}  // namespace tresk::report_command
