/*
 * Writes the hour-of-day section of the HTML report as a heat table with a row per node.
 * WriteHourMap makes two passes over the rows: the first finds the largest single count, the
 * second writes the cells through HeatCell, which shades each one against that count. Shades can
 * therefore be compared between nodes as well as between hours.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "report_mode/html_sections.h"

namespace tresk::report_mode::html {
namespace {

constexpr int kLevels = 5;

// The shade of a count: none for 0, then 1 to kLevels in equal steps up to the busiest cell.
int Level(int64_t calls, int64_t busiest) {
  if (calls <= 0 || busiest <= 0) return 0;
  const double share = static_cast<double>(calls) / static_cast<double>(busiest);
  // Adding just under 1 before the cast rounds up but leaves an exact step on its own level: with
  // a busiest cell of 10, 2 calls give 1.999999 and level 1, 3 calls give 2.499999 and level 2.
  // The clamp lifts a tiny share that would still truncate to 0.
  return std::clamp(static_cast<int>(share * kLevels + 0.999999), 1, kLevels);
}

void HeatCell(std::ostream& out, int64_t calls, int64_t busiest, const char* extraClass) {
  const int level = Level(calls, busiest);
  std::string classes = extraClass;
  if (level > 0) classes += (classes.empty() ? "q" : " q") + std::to_string(level);
  out << "<td";
  if (!classes.empty()) out << " class=\"" << classes << "\"";
  out << ">";
  if (calls != 0) out << calls;
  out << "</td>";
}

}  // namespace

void WriteHourMap(const ReportResults& results, std::ostream& out) {
  out << "<section id=\"hours\">\n<h2>Calls by hour of day</h2>\n";
  if (results.hours.empty()) {
    out << "<p class=\"note\">No calls in this period.</p>\n</section>\n";
    return;
  }
  int64_t busiest = 0;
  for (const HourRow& row : results.hours) {
    for (int64_t calls : row.calls) busiest = std::max(busiest, calls);
    // Calls without a time are shaded on the same scale, so they count towards the maximum too.
    busiest = std::max(busiest, row.noTime);
  }
  out << "<p class=\"note\">Calls per node by the hour their start line gives, over the whole "
         "period; the darker, the more (the busiest cell has "
      << busiest << (busiest == 1 ? " call" : " calls") << ").</p>\n";
  out << "<ul class=\"legend\"><li>fewer</li>";
  for (int level = 1; level <= kLevels; ++level) {
    out << "<li><span class=\"sw q" << level << "\"></span></li>";
  }
  out << "<li>more</li></ul>\n";
  out << "<div class=\"scroll\"><table class=\"heat\"><thead><tr><th>Node</th>";
  for (int hour = 0; hour < 24; ++hour) {
    char label[4];
    std::snprintf(label, sizeof label, "%02d", hour);
    out << "<th>" << label << "</th>";
  }
  out << "<th>no time</th></tr></thead><tbody>\n";
  for (const HourRow& row : results.hours) {
    out << "<tr><th scope=\"row\">" << row.node << "</th>";
    for (int64_t calls : row.calls) HeatCell(out, calls, busiest, "");
    HeatCell(out, row.noTime, busiest, "notime");
    out << "</tr>\n";
  }
  out << "</tbody></table></div>\n</section>\n";
}

}  // namespace tresk::report_mode::html
