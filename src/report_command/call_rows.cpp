/*
 * Turns a call row into cells by column number, and into the fixed-width dates and times that the
 * writers share. The column table, the cell switch and the header's cell visitor are tied together
 * only by position, so the three must keep one order. Sorting compares the same cells, with the
 * direction taken from the table.
 */
#include "report_command/call_rows.h"

#include <cstdio>

#include "analysis/logged_calls.h"
#include "report_command/cell_order.h"
#include "report_command/shown_text.h"

namespace tresk::report_command {

namespace {

// Keeps a missing value apart from a zero: an amount of 0 stays a number, and only an absent one
// becomes an empty cell.
template <typename T>
CallCell Optional(const std::optional<T>& value) {
  if (!value) return std::monostate{};
  return *value;
}

}  // namespace

const std::vector<CallColumn>& CallColumns() {
  static const std::vector<CallColumn> columns = {
      {"date", "Date", true},
      {"time", "Time", true},
      {"node", "Node", true},
      {"direction", "Direction", true},
      {"kb_sent", "kB sent", false},
      {"kb_received", "kB recd", false},
      {"send_ok", "Send OK", false},
      {"receive_ok", "Recv OK", false},
      {"failed", "Failed", false},
      {"connect_seconds", "Connect s", false},
      {"max_packet", "Max packet", false},
      {"file", "File", true},
      {"line", "Line", true},
  };
  return columns;
}

std::vector<std::string> CallColumnNames() {
  std::vector<std::string> names;
  for (const CallColumn& column : CallColumns()) names.emplace_back(column.name);
  return names;
}

namespace {

// Fills from the right, so 7 in two places gives "07". Digits beyond count are dropped, and no
// terminating null is written.
void Digits(int value, char* into, int count) {
  for (int i = count - 1; i >= 0; --i) {
    into[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void WriteIsoDate(Date date, char* into) {
  Digits(static_cast<int>(date.year()), into, 4);
  into[4] = '-';
  Digits(static_cast<int>(static_cast<unsigned>(date.month())), into + 5, 2);
  into[7] = '-';
  Digits(static_cast<int>(static_cast<unsigned>(date.day())), into + 8, 2);
}

// Takes minutes from 0 up: 545 gives 9 and 5, written "09:05". Callers deal with the negative
// minute of a call without a time first.
void WriteTime(int16_t minute, char* into) {
  Digits(minute / 60, into, 2);
  into[2] = ':';
  Digits(minute % 60, into + 3, 2);
}

std::string TimeText(int16_t minute) {
  if (minute < 0) return "";
  char text[5];
  WriteTime(minute, text);
  return std::string(text, sizeof text);
}

CallCell CallCellOf(const CallRow& row, std::size_t column) {
  switch (column) {
    case 0:
      return row.date;
    case 1:
      // An empty cell, not an empty text, so that the sort sees no value here.
      return row.minute < 0 ? CallCell{} : CallCell{TimeText(row.minute)};
    case 2:
      return row.node;
    case 3:
      return std::string(row.answered ? "answered" : "placed");
    case 4:
      return Optional(row.kbSent);
    case 5:
      return Optional(row.kbReceived);
    case 6:
      return row.sendOk;
    case 7:
      return row.receiveOk;
    case 8:
      return row.failed;
    case 9:
      return Optional(row.connectSeconds);
    case 10:
      return Optional(row.maxPacket);
    case 11:
      return ShownText(row.file);
    case 12:
      return static_cast<int64_t>(row.line);
    default:
      return std::monostate{};
  }
}

std::vector<std::string> LogLinesOf(const CallRow& row) {
  std::vector<std::string> lines;
  std::string_view rest = row.logLines;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    lines.push_back(ShownText(rest.substr(0, end)));
    // Without a newline the rest is the last line. "a\nb" gives two lines, and "a\n" gives one,
    // with no empty line after it.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (row.logLinesCut > 0) lines.push_back(analysis::CutMark(row.logLinesCut));
  return lines;
}

bool CallBefore(const CallRow& a, const CallRow& b, std::size_t column, bool reverse) {
  // True asks for smallest first: dates do so unless reversed, kB sent only when reversed.
  return CellBefore(CallCellOf(a, column), CallCellOf(b, column),
                    CallColumns()[column].ascending != reverse);
}

}  // namespace tresk::report_command
