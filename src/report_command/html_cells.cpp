#include "report_command/html_sections.h"

namespace tresk::report_command::html {

void Cell(std::ostream& out, std::string_view text) {
  out << "<td>" << text << "</td>";
}

void Cell(std::ostream& out, std::string_view text, std::string_view sortKey) {
  out << "<td data-v=\"" << sortKey << "\">" << text << "</td>";
}

void Cell(std::ostream& out, int64_t value) {
  out << "<td>" << value << "</td>";
}

std::optional<double> FailureRateOf(const FailureRow& row) {
  NodeRow node;
  node.calls = row.calls;
  node.failures = row.failures;
  return FailureRate(node);
}

}  // namespace tresk::report_command::html
