#include "report_command/call_writers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "report_command/call_rows.h"
#include "report_command/figure_text.h"
#include "report_command/format_writers.h"
#include "report_command/json_parts.h"
#include "report_command/period.h"
#include "report_command/shown_text.h"

namespace tresk::report_command {

namespace {

// What a terminal shows of UTF-8 text: one place per character.
std::size_t Width(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::size_t shown = Width(text);
  const std::string fill(width > shown ? width - shown : 0, ' ');
  return right ? fill + text : text + fill;
}

std::string NumberText(const CallCell& cell) {
  if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, std::get<double>(cell));
  return std::string(text, result.ptr);
}

// The text table: fixed widths, so each row is written as it comes; the file's column is as
// wide as the longest name read.
class TextCallWriter : public CallWriter {
 public:
  TextCallWriter(ByteOutput& out, const TextStyle& style, bool logLines)
      : out_(out),
        chars_(BoxCharsOf(style.charset)),
        boxed_(style.boxed && !logLines),
        logLines_(logLines) {}

  void Begin(const ReportHeader& header) override {
    std::string text;
    for (const std::string& line : TextHeaderLines(header)) text += line + "\n";
    text += "\n";
    for (const std::string& file : header.files) {
      widths_[11] = std::max(widths_[11], Width(ShownText(file)));
    }
    if (boxed_) text += Rule(chars_.topLeft, chars_.topTee, chars_.topRight);
    std::vector<std::string> headings;
    for (const CallColumn& column : CallColumns()) headings.emplace_back(column.heading);
    text += Line(headings);
    if (boxed_) text += Rule(chars_.leftTee, chars_.cross, chars_.rightTee);
    out_.Write(text);
  }

  void Row(const CallRow& row) override {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < CallColumns().size(); ++c)
      cells.push_back(Text(CallCellOf(row, c), c));
    std::string text = Line(cells);
    if (logLines_ && row.failed) {
      for (const std::string& line : LogLinesOf(row)) text += "    " + line + "\n";
    }
    out_.Write(text);
  }

  void End(const ReportResults& results) override {
    std::string text;
    if (boxed_) text += Rule(chars_.bottomLeft, chars_.bottomTee, chars_.bottomRight);
    text += "\n";
    for (const std::string& line : TextCountLines(results.header)) text += line + "\n";
    out_.Write(text);
  }

 private:
  static bool Right(std::size_t column) {
    return column == 2 || column == 4 || column == 5 || column == 9 || column == 10 || column == 12;
  }

  std::string Text(const CallCell& cell, std::size_t column) const {
    if (std::holds_alternative<std::monostate>(cell)) return column == 1 ? "" : "-";
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    if (const auto* date = std::get_if<Date>(&cell)) return IsoDate(*date);
    if (const auto* flag = std::get_if<bool>(&cell)) return *flag ? "yes" : "no";
    if (const auto* d = std::get_if<double>(&cell)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f", *d);
      return text;
    }
    return NumberText(cell);
  }

  std::string Line(const std::vector<std::string>& cells) const {
    std::string line = boxed_ ? chars_.vertical : "";
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line += boxed_ ? chars_.vertical : "  ";
      line += Padded(cells[c], widths_[c], Right(c));
    }
    if (boxed_) {
      line += chars_.vertical;
    } else {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    return line + "\n";
  }

  std::string Rule(const std::string& left, const std::string& middle,
                   const std::string& right) const {
    std::string line = left;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      if (c > 0) line += middle;
      for (std::size_t i = 0; i < widths_[c]; ++i) line += chars_.horizontal;
    }
    return line + right + "\n";
  }

  ByteOutput& out_;
  const BoxChars& chars_;
  bool boxed_;
  bool logLines_;
  // Date, time, node, direction, kB sent and received, the two OKs, failed, connect seconds,
  // max packet, file, line: wide enough for their headings and for nearly every value.
  std::vector<std::size_t> widths_ = {10, 5, 5, 9, 9, 9, 7, 7, 6, 9, 10, 4, 7};
};

class DelimitedCallWriter : public CallWriter, public CallRowBytes {
 public:
  DelimitedCallWriter(ByteOutput& out, bool csv) : out_(out), csv_(csv) {}

  void Begin(const ReportHeader&) override { Line(CallColumnNames()); }

  void Row(const CallRow& row) override {
    if (row.file.data() != file_.data()) {
      file_ = row.file;
      shownFile_ = FileField(row.file);
    }
    line_.clear();
    Append(row, shownFile_, line_);
    out_.Write(line_);
  }

  void End(const ReportResults&) override {}

  const CallRowBytes* rowBytes() const override { return this; }
  void RowBytes(const CallRow&, std::string_view bytes) override { out_.Write(bytes); }
  bool BytesAlone() const override { return true; }

  std::string FileField(std::string_view file) const override {
    const std::string shown = ShownText(file);
    return csv_ ? CsvField(shown) : TsvField(shown);
  }

  // Written field by field into one piece of memory, appended at once, as this is the view's
  // many-row path: on the stack for the usual file name, else at the end of `into`.
  void Append(const CallRow& row, std::string_view fileField, std::string& into) const override {
    if (fileField.size() <= kUsualFileBytes) {
      char line[kMostFixedBytes + kUsualFileBytes];
      into.append(line, WriteRow(row, fileField, line));
      return;
    }
    const std::size_t from = into.size();
    into.resize(from + kMostFixedBytes + fileField.size());
    into.resize(
        static_cast<std::size_t>(WriteRow(row, fileField, into.data() + from) - into.data()));
  }

 private:
  // The row at `begin`, which holds kMostFixedBytes and the file's field; gives its end.
  char* WriteRow(const CallRow& row, std::string_view fileField, char* const begin) const {
    char* at = begin;
    const char separator = csv_ ? ',' : '\t';
    VisitCallCells(row, fileField, [&](const auto& value) {
      if (at != begin) *at++ = separator;
      using Value = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<Value, std::string_view>) {
        // Nothing in them needs quoting but the file, quoted by FileField.
        std::memcpy(at, value.data(), value.size());
        at += value.size();
      } else if constexpr (std::is_same_v<Value, bool>) {
        std::memcpy(at, value ? "true" : "false", value ? 4 : 5);
        at += value ? 4 : 5;
      } else if constexpr (std::is_same_v<Value, int64_t>) {
        at = std::to_chars(at, at + kNumberBytes, value).ptr;
      } else if constexpr (std::is_same_v<Value, double>) {
        at = ShortestText(value, at);
      }
    });
    if (csv_) *at++ = '\r';
    *at++ = '\n';
    return at;
  }

  void Line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += csv_ ? ',' : '\t';
      line += csv_ ? CsvField(fields[i]) : TsvField(fields[i]);
    }
    line += csv_ ? "\r\n" : "\n";
    out_.Write(line);
  }

  // A number's text at most (a double's shortest, an int64_t's twenty characters and sign).
  static constexpr std::size_t kNumberBytes = kShortestTextSize;
  // A row but its file: thirteen fields of a number's size at most (the date, time and
  // direction are shorter), their separators and the line end.
  static constexpr std::size_t kMostFixedBytes = 13 * kNumberBytes + 12 + 2;
  // A file's field longer than this (a host's path is far shorter) is written in place.
  static constexpr std::size_t kUsualFileBytes = 256;

  ByteOutput& out_;
  bool csv_;
  std::string line_;
  std::string_view file_;  // the rows' file, and its field
  std::string shownFile_;
};

Json CellJson(const CallCell& cell) {
  if (std::holds_alternative<std::monostate>(cell)) return nullptr;
  if (const auto* text = std::get_if<std::string>(&cell)) return *text;
  if (const auto* date = std::get_if<Date>(&cell)) return IsoDate(*date);
  if (const auto* flag = std::get_if<bool>(&cell)) return *flag;
  if (const auto* i = std::get_if<int64_t>(&cell)) return *i;
  return std::get<double>(cell);
}

// The rows are held as JSON as they come: one object per call of the period.
class JsonCallWriter : public CallWriter {
 public:
  explicit JsonCallWriter(ByteOutput& out) : out_(out) {}

  void Begin(const ReportHeader&) override {}

  void Row(const CallRow& row) override {
    Json object = Json::object();
    const std::vector<CallColumn>& columns = CallColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      object[std::string(columns[c].name)] = CellJson(CallCellOf(row, c));
    }
    if (row.failed) object["log_lines"] = LogLinesOf(row);
    rows_.push_back(std::move(object));
  }

  void End(const ReportResults& results) override {
    Json out = JsonHeaderObject(results.header, "calls");
    out["calls"] = std::move(rows_);
    out_.Write(JsonText(out));
  }

 private:
  ByteOutput& out_;
  Json rows_ = Json::array();
};

}  // namespace

std::unique_ptr<CallWriter> MakeCallWriter(std::string_view format, ByteOutput& out,
                                           const TextStyle& style, bool logLines) {
  if (format == "csv") return std::make_unique<DelimitedCallWriter>(out, true);
  if (format == "tsv") return std::make_unique<DelimitedCallWriter>(out, false);
  if (format == "json") return std::make_unique<JsonCallWriter>(out);
  return std::make_unique<TextCallWriter>(out, style, logLines);
}

}  // namespace tresk::report_command
