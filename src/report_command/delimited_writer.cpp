// CSV (RFC 4180: a header row, CR LF line ends, fields quoted where they must be) and TSV (tab
// separated, LF line ends): the view's rows only, numbers unrounded, no totals or decoration,
// so a spreadsheet or a script reads them as they are.

#include <charconv>
#include <cmath>

#include "report_command/figure_text.h"
#include "report_command/format_writers.h"
#include "report_command/period.h"

namespace tresk::report_command {

namespace {

std::string CellText(const Cell& cell) {
  if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&cell)) {
    // Every digit that tells the value; in the exponent form where the text and the page use
    // it, so a huge figure reads the same in all three.
    char text[64];
    const auto result =
        std::fabs(*d) < kLargestFixedFigure
            ? std::to_chars(text, text + sizeof text, *d)
            : std::to_chars(text, text + sizeof text, *d, std::chars_format::scientific);
    return std::string(text, result.ptr);
  }
  if (const auto* date = std::get_if<Date>(&cell)) return IsoDate(*date);
  if (const auto* flag = std::get_if<bool>(&cell)) return *flag ? "true" : "false";
  return "";
}

template <typename Field>
std::string WriteDelimited(const ViewTable& table, char separator, std::string_view lineEnd,
                           Field field) {
  std::string out;
  auto line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += separator;
      out += field(fields[i]);
    }
    out += lineEnd;
  };
  std::vector<std::string> fields;
  for (const Column& column : table.columns) fields.push_back(column.name);
  line(fields);
  for (const std::vector<Cell>& row : table.rows) {
    fields.clear();
    for (const Cell& cell : row) fields.push_back(CellText(cell));
    line(fields);
  }
  return out;
}

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string TsvField(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::string WriteCsv(const ReportResults& results, const ViewRequest& request, const TextStyle&) {
  return WriteDelimited(BuildViewTable(results, request), ',', "\r\n", CsvField);
}

std::string WriteTsv(const ReportResults& results, const ViewRequest& request, const TextStyle&) {
  return WriteDelimited(BuildViewTable(results, request), '\t', "\n", TsvField);
}

}  // namespace tresk::report_command
