#include <string>

#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

// Past this many characters a figure may wrap (td.long), so one huge value does not widen its
// column past the screen: a date has 10, a kB figure of a busy year about 11.
constexpr std::size_t kLongestUnwrapped = 12;

void Open(std::ostream& out, const char* tag, std::string_view text) {
  out << '<' << tag << (text.size() > kLongestUnwrapped ? " class=\"long\"" : "");
}

}  // namespace

void RowHeading(std::ostream& out, std::string_view text) {
  Open(out, "th", text);
  out << " scope=\"row\">" << text << "</th>";
}

void Cell(std::ostream& out, std::string_view text) {
  Open(out, "td", text);
  out << ">" << text << "</td>";
}

void Cell(std::ostream& out, std::string_view text, std::string_view sortKey) {
  Open(out, "td", text);
  out << " data-v=\"" << sortKey << "\">" << text << "</td>";
}

void Cell(std::ostream& out, int64_t value) {
  Cell(out, std::to_string(value));
}

std::optional<double> FailureRateOf(const FailureRow& row) {
  NodeRow node;
  node.calls = row.calls;
  node.failures = row.failures;
  return FailureRate(node);
}

}  // namespace tresk::report_command::html
