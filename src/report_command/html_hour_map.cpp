#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

constexpr int kLevels = 5;
// More rows than this are past reading (and would make a large host's page heavy): the nodes
// with the most calls stand in rows of their own, the rest in one row of their sums.
constexpr std::size_t kMostRows = 40;

int64_t CallsOf(const HourRow& row) {
  int64_t calls = row.noTime;
  for (int64_t hour : row.calls) calls = base::SaturatedAdd(calls, hour);
  return calls;
}

// The rows shown, in node order, and the sums of the others (node 0 when there are none).
struct ShownHours {
  std::vector<const HourRow*> rows;
  HourRow others;
  std::size_t otherCount = 0;
};

ShownHours ChooseRows(const std::vector<HourRow>& hours) {
  ShownHours shown;
  for (const HourRow& row : hours) shown.rows.push_back(&row);
  if (shown.rows.size() <= kMostRows) return shown;
  std::stable_sort(shown.rows.begin(), shown.rows.end(),
                   [](const HourRow* a, const HourRow* b) { return CallsOf(*a) > CallsOf(*b); });
  for (std::size_t i = kMostRows; i < shown.rows.size(); ++i) {
    for (std::size_t hour = 0; hour < 24; ++hour) {
      shown.others.calls[hour] =
          base::SaturatedAdd(shown.others.calls[hour], shown.rows[i]->calls[hour]);
    }
    shown.others.noTime = base::SaturatedAdd(shown.others.noTime, shown.rows[i]->noTime);
  }
  shown.otherCount = shown.rows.size() - kMostRows;
  shown.rows.resize(kMostRows);
  std::sort(shown.rows.begin(), shown.rows.end(),
            [](const HourRow* a, const HourRow* b) { return a->node < b->node; });
  return shown;
}

// The shade of a count: none for 0, then 1 to kLevels in equal steps up to the busiest cell.
int Level(int64_t calls, int64_t busiest) {
  if (calls <= 0 || busiest <= 0) return 0;
  // The others' row may pass the busiest named cell: it takes the darkest shade.
  const double share = std::min(1.0, static_cast<double>(calls) / static_cast<double>(busiest));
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
  const ShownHours shown = ChooseRows(results.hours);
  int64_t busiest = 0;
  for (const HourRow* row : shown.rows) {
    for (int64_t calls : row->calls) busiest = std::max(busiest, calls);
    busiest = std::max(busiest, row->noTime);
  }
  out << "<p class=\"note\">Calls per node by the hour their start line gives, over the whole "
         "period; the darker, the more (the busiest cell has "
      << busiest << (busiest == 1 ? " call" : " calls") << ")";
  if (shown.otherCount != 0) {
    out << ". The " << kMostRows << " nodes with the most calls have a row each; the other "
        << shown.otherCount << " are summed in the last row, shaded on the same scale";
  }
  out << ".</p>\n";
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
  for (const HourRow* row : shown.rows) {
    out << "<tr><th scope=\"row\">" << row->node << "</th>";
    for (int64_t calls : row->calls) HeatCell(out, calls, busiest, "");
    HeatCell(out, row->noTime, busiest, "notime");
    out << "</tr>\n";
  }
  if (shown.otherCount != 0) {
    out << "<tr class=\"others\"><th scope=\"row\">" << shown.otherCount << " others</th>";
    for (int64_t calls : shown.others.calls) HeatCell(out, calls, busiest, "");
    HeatCell(out, shown.others.noTime, busiest, "notime");
    out << "</tr>\n";
  }
  out << "</tbody></table></div>\n</section>\n";
}

}  // namespace tresk::report_command::html
