#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report_command/html_chart_drawing.h"
#include "report_command/html_figures.h"
#include "report_command/html_sections.h"

namespace tresk::report_command::html {
namespace {

// Nodes with a colour of their own; the rest are drawn together as "other".
constexpr std::size_t kNamedSeries = 6;

// The drawing in viewBox units: one day is 10 wide; kB sent rise from the baseline, kB received
// hang below it on the same scale; the calls of the day stand in a strip beneath, and under that
// a mark for each day without a day file.
constexpr double kTop = 5.0;
constexpr double kHalf = 100.0;
constexpr double kBaseline = kTop + kHalf;
constexpr double kCallsTop = kBaseline + kHalf + 30.0;
constexpr double kCallsHeight = 70.0;
constexpr double kCallsBottom = kCallsTop + kCallsHeight;
constexpr double kNoFileTop = kCallsBottom + 4.0;
constexpr double kNoFileHeight = 6.0;
constexpr double kHeight = kNoFileTop + kNoFileHeight + 1.0;
// The panel of the busiest nodes has the kB area only.
constexpr double kBusiestHeight = kBaseline + kHalf + kTop;

struct Series {
  bool other = false;
  std::vector<int64_t> nodes;  // one for a named series; every other node for "other"
  double kb = 0.0;             // sent and received over the period
};

struct SeriesDay {
  double sent = 0.0;
  double received = 0.0;
};

// The top nodes by kB sent and received, then "other" when any node is left (a node that only
// stands in the days goes there too).
std::vector<Series> ChooseSeries(const ReportResults& results) {
  std::vector<const NodeRow*> byVolume;
  for (const NodeRow& row : results.nodes) byVolume.push_back(&row);
  std::stable_sort(byVolume.begin(), byVolume.end(), [](const NodeRow* a, const NodeRow* b) {
    return a->kbSent + a->kbReceived > b->kbSent + b->kbReceived;
  });
  std::vector<Series> series;
  Series other;
  other.other = true;
  for (const NodeRow* row : byVolume) {
    const double kb = row->kbSent + row->kbReceived;
    if (series.size() < kNamedSeries && kb > 0.0) {
      series.push_back({false, {row->node}, kb});
    } else {
      other.nodes.push_back(row->node);
      other.kb += kb;
    }
  }
  const auto named = [&](int64_t node) {
    return std::any_of(series.begin(), series.end(),
                       [&](const Series& one) { return one.nodes.front() == node; });
  };
  for (const DayRow& day : results.days) {
    for (const DayNodeFigures& figures : day.byNode) {
      if (!named(figures.node)) other.nodes.push_back(figures.node);
    }
  }
  std::sort(other.nodes.begin(), other.nodes.end());
  other.nodes.erase(std::unique(other.nodes.begin(), other.nodes.end()), other.nodes.end());
  if (!other.nodes.empty()) series.push_back(std::move(other));
  return series;
}

// The series a node is drawn in: its own, or "other".
std::size_t SeriesOf(const std::vector<Series>& series, int64_t node) {
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!series[i].other && series[i].nodes.front() == node) return i;
  }
  return series.size() - 1;
}

std::string SeriesClass(const std::vector<Series>& series, std::size_t index) {
  return series[index].other ? "other" : "s" + std::to_string(index);
}

std::string SeriesName(const std::vector<Series>& series, std::size_t index) {
  const Series& one = series[index];
  if (!one.other) return "node " + std::to_string(one.nodes.front());
  if (one.nodes.size() == 1) return "other: node " + std::to_string(one.nodes.front());
  return "other (" + std::to_string(one.nodes.size()) + " nodes)";
}

void WriteLegend(const std::vector<Series>& series, const std::vector<bool>& drawn,
                 std::ostream& out) {
  out << "<ul class=\"legend\">";
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!drawn[i]) continue;
    out << "<li><span class=\"sw " << SeriesClass(series, i) << "\"></span>"
        << SeriesName(series, i) << ": " << Fixed(series[i].kb, 1) << " kB</li>";
  }
  out << "<li><span class=\"sw calls\"></span>calls</li>"
         "<li><span class=\"sw fail\"></span>failed calls</li>"
         "<li><span class=\"sw nofile\"></span>no day file</li></ul>\n";
}

void WriteDayTitle(const DayRow& day, const std::vector<Series>& series,
                   const std::vector<SeriesDay>& bySeries, std::ostream& out) {
  out << "<title>" << IsoDate(day.date) << " (" << WeekdayName(day.date) << ")";
  if (!day.hasDayFile) out << ", no day file";
  if (day.figures.calls == 0) {
    out << "\nno calls</title>";
    return;
  }
  out << "\n"
      << day.figures.calls << (day.figures.calls == 1 ? " call" : " calls") << ", "
      << day.figures.failures << " failed\nsent " << Fixed(day.figures.kbSent, 1)
      << " kB, received " << Fixed(day.figures.kbReceived, 1) << " kB";
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (bySeries[i].sent == 0.0 && bySeries[i].received == 0.0) continue;
    out << "\n"
        << SeriesName(series, i) << ": " << Fixed(bySeries[i].sent, 1) << " / "
        << Fixed(bySeries[i].received, 1) << " kB";
  }
  out << "</title>";
}

// The labels of a panel's y axis, height viewBox units high: the kB scale from kTop to
// kTop + 2 * kHalf, and the calls strip's where callScale is given.
void WriteYAxis(double kbScale, std::optional<double> callScale, double height, std::ostream& out) {
  const auto at = [&](double y) { return PercentOf(y, height); };
  const std::string kb = ScaleLabel(kbScale) + " kB";
  out << "<div class=\"yaxis\" aria-hidden=\"true\">"
      << "<span style=\"top:" << at(kTop) << "\">" << kb << "</span>"
      << "<span style=\"top:" << at(kTop + kHalf / 2) << "\">sent</span>"
      << "<span style=\"top:" << at(kBaseline) << "\">0</span>"
      << "<span style=\"top:" << at(kBaseline + kHalf / 2) << "\">received</span>"
      << "<span style=\"top:" << at(kBaseline + kHalf) << "\">" << kb << "</span>";
  if (callScale) {
    out << "<span style=\"top:" << at(kCallsTop) << "\">" << ScaleLabel(*callScale)
        << " calls</span><span style=\"top:" << at(kCallsBottom) << "\">0</span>";
  }
  out << "</div>\n";
}

// Days of the month for a short period, the first of each month for a long one; every other
// label is minor and gives way on a narrow screen.
void WriteXAxis(const std::vector<DayRow>& days, std::ostream& out) {
  const std::size_t dayCount = days.size();
  const double width = static_cast<double>(dayCount * kDayWidth);
  out << "<div class=\"xaxis\" aria-hidden=\"true\">";
  const bool byMonth = dayCount > 62;
  const std::size_t step = byMonth ? 1 : std::max<std::size_t>(1, (dayCount + 9) / 10);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < dayCount; ++i) {
    const bool labelled = byMonth ? static_cast<unsigned>(days[i].date.day()) == 1 : i % step == 0;
    if (!labelled) continue;
    std::string text = byMonth ? IsoDate(days[i].date).substr(0, 7) : MonthDay(days[i].date);
    out << "<span" << (shown++ % 2 == 1 ? " class=\"minor\"" : "") << " style=\"left:"
        << PercentOf(static_cast<double>(i * kDayWidth) + kDayWidth / 2.0, width) << "\">" << text
        << "</span>";
  }
  out << "</div>\n";
}

// The grid lines across the kB area, and the top of the calls strip when it is drawn.
void WriteGrid(std::size_t width, bool callsStrip, std::ostream& out) {
  const std::string across = "H" + std::to_string(width);
  out << "<path class=\"grid\" d=\"M0 " << Coordinate(kTop) << across << "M0 "
      << Coordinate(kTop + kHalf / 2) << across << "M0 " << Coordinate(kBaseline + kHalf / 2)
      << across << "M0 " << Coordinate(kBaseline + kHalf) << across;
  if (callsStrip) out << "M0 " << Coordinate(kCallsTop) << across;
  out << "\"/>\n";
}

using SeriesFigures = std::vector<std::vector<SeriesDay>>;  // [day][series]

// The series that are drawn, stacked out from the baseline in their order: each one path of
// bars.
void WriteSeries(const std::vector<Series>& series, const std::vector<bool>& drawn,
                 const SeriesFigures& figures, double perKb, const BarColumn& column,
                 std::ostream& out) {
  const std::size_t dayCount = figures.size();
  std::vector<double> sentSoFar(dayCount, 0.0), receivedSoFar(dayCount, 0.0);
  for (std::size_t s = 0; s < series.size(); ++s) {
    if (!drawn[s]) continue;
    std::string path;
    for (std::size_t d = 0; d < dayCount; ++d) {
      const SeriesDay& slot = figures[d][s];
      AppendBar(path, d, column, kBaseline - (sentSoFar[d] + slot.sent) * perKb,
                kBaseline - sentSoFar[d] * perKb);
      AppendBar(path, d, column, kBaseline + receivedSoFar[d] * perKb,
                kBaseline + (receivedSoFar[d] + slot.received) * perKb);
      sentSoFar[d] += slot.sent;
      receivedSoFar[d] += slot.received;
    }
    out << "<path class=\"series " << SeriesClass(series, s) << "\" data-series=\""
        << SeriesName(series, s) << "\" d=\"" << path << "\"/>\n";
  }
}

// The most kB sent or received on any one day by the series drawn.
double BusiestDay(const SeriesFigures& figures, const std::vector<bool>& drawn) {
  double most = 0.0;
  for (const std::vector<SeriesDay>& day : figures) {
    double sent = 0.0, received = 0.0;
    for (std::size_t s = 0; s < day.size(); ++s) {
      if (!drawn[s]) continue;
      sent += day[s].sent;
      received += day[s].received;
    }
    most = std::max({most, sent, received});
  }
  return most;
}

// Where "other" carries more than the named nodes together (a host of many nodes of about the
// same traffic), their bars are slivers on the scale of the whole: beneath it they stand again
// on a scale of their own.
void WriteBusiestPanel(const std::vector<DayRow>& days, const std::vector<Series>& series,
                       const std::vector<bool>& drawn, const SeriesFigures& figures,
                       std::ostream& out) {
  std::vector<bool> named = drawn;
  double namedKb = 0.0, allKb = 0.0;
  for (std::size_t s = 0; s < series.size(); ++s) {
    if (!drawn[s]) continue;
    allKb += series[s].kb;
    if (series[s].other) {
      named[s] = false;
    } else {
      namedKb += series[s].kb;
    }
  }
  if (!(allKb - namedKb > namedKb) || !(namedKb > 0.0)) return;
  const std::size_t count = static_cast<std::size_t>(std::count(named.begin(), named.end(), true));
  out << "<p class=\"note\">The " << count << " busiest nodes carry "
      << Fixed(100.0 * namedKb / allKb, 1) << "% of the kB; here they are on a scale of their "
      << "own.</p>\n";
  const double kbScale = NiceCeiling(BusiestDay(figures, named));
  const BarColumn column = ColumnFor(days.size());
  const std::size_t width = days.size() * kDayWidth;
  out << "<div class=\"traffic busiest" << (column.inset == 0 ? " dense" : "") << "\">\n";
  WriteYAxis(kbScale, std::nullopt, kBusiestHeight, out);
  out << "<svg viewBox=\"0 0 " << width << ' ' << Coordinate(kBusiestHeight)
      << "\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"kB sent and received per "
         "day by the busiest nodes\">\n";
  WriteGrid(width, false, out);
  WriteSeries(series, named, figures, kHalf / kbScale, column, out);
  out << "<path class=\"base\" d=\"M0 " << Coordinate(kBaseline) << "H" << width << "\"/>\n"
      << "</svg>\n";
  WriteXAxis(days, out);
  out << "</div>\n";
}

void WriteDaysTable(const std::vector<DayRow>& days, std::ostream& out) {
  out << "<details><summary>Traffic per day as a table</summary><div class=\"scroll\">"
         "<table class=\"sortable days\"><thead><tr><th aria-sort=\"ascending\">Date</th>"
         "<th>Day file</th><th>Calls</th><th>Failed</th><th>kB sent</th><th>kB received</th>"
         "<th>Connect</th></tr></thead><tbody>\n";
  for (const DayRow& day : days) {
    out << "<tr><th scope=\"row\">" << IsoDate(day.date) << "</th>";
    Cell(out, day.hasDayFile ? "yes" : "no");
    Cell(out, day.figures.calls);
    Cell(out, day.figures.failures);
    Cell(out, Fixed(day.figures.kbSent, 1));
    Cell(out, Fixed(day.figures.kbReceived, 1));
    Cell(out, Duration(day.figures.connectSeconds), std::to_string(day.figures.connectSeconds));
    out << "</tr>\n";
  }
  out << "</tbody></table></div></details>\n";
}

}  // namespace

void WriteTrafficChart(const ReportResults& results, std::ostream& out) {
  const std::vector<DayRow>& days = results.days;
  out << "<section id=\"traffic\">\n<h2>Traffic per day</h2>\n";
  if (days.empty()) {
    out << "<p class=\"note\">The period has no days.</p>\n</section>\n";
    return;
  }
  out << "<p class=\"note\">kB sent (up) and received (down) per day, by node; beneath, the "
         "day's calls with the failed ones at the foot, and a mark under each day without a day "
         "file. Point at a day for its figures.</p>\n";
  const std::vector<Series> series = ChooseSeries(results);
  SeriesFigures figures(days.size(), std::vector<SeriesDay>(series.size()));
  int64_t callsMax = 0;
  for (std::size_t d = 0; d < days.size(); ++d) {
    for (const DayNodeFigures& node : days[d].byNode) {
      SeriesDay& slot = figures[d][SeriesOf(series, node.node)];
      slot.sent += node.figures.kbSent;
      slot.received += node.figures.kbReceived;
    }
    callsMax = std::max(callsMax, days[d].figures.calls);
  }
  // A series with nothing to draw (an "other" of nodes whose every call failed) is left out.
  std::vector<bool> drawn(series.size(), false);
  for (const std::vector<SeriesDay>& day : figures) {
    for (std::size_t s = 0; s < series.size(); ++s) {
      if (day[s].sent > 0.0 || day[s].received > 0.0) drawn[s] = true;
    }
  }
  WriteLegend(series, drawn, out);

  const double kbScale = NiceCeiling(BusiestDay(figures, drawn));
  const double callScale = NiceCeiling(static_cast<double>(callsMax));
  const double perCall = kCallsHeight / callScale;

  const std::size_t width = days.size() * kDayWidth;
  const BarColumn column = ColumnFor(days.size());
  out << "<div class=\"traffic" << (column.inset == 0 ? " dense" : "") << "\">\n";
  WriteYAxis(kbScale, callScale, kHeight, out);
  out << "<svg viewBox=\"0 0 " << width << ' ' << Coordinate(kHeight)
      << "\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"kB sent and received per "
         "day by node, and calls per day\">\n";

  std::string noFile;
  for (std::size_t d = 0; d < days.size(); ++d) {
    if (!days[d].hasDayFile) {
      AppendBar(noFile, d, column, kNoFileTop, kNoFileTop + kNoFileHeight);
    }
  }
  if (!noFile.empty()) out << "<path class=\"nofile\" d=\"" << noFile << "\"/>\n";
  WriteGrid(width, true, out);
  WriteSeries(series, drawn, figures, kHalf / kbScale, column, out);

  std::string calls, failed;
  for (std::size_t d = 0; d < days.size(); ++d) {
    const DayFigures& day = days[d].figures;
    const double failedTop = kCallsBottom - static_cast<double>(day.failures) * perCall;
    AppendBar(failed, d, column, failedTop, kCallsBottom);
    AppendBar(calls, d, column, kCallsBottom - static_cast<double>(day.calls) * perCall, failedTop);
  }
  out << "<path class=\"calls\" d=\"" << calls << "\"/>\n<path class=\"fail\" d=\"" << failed
      << "\"/>\n";
  out << "<path class=\"base\" d=\"M0 " << Coordinate(kBaseline) << "H" << width << "M0 "
      << Coordinate(kCallsBottom) << "H" << width << "\"/>\n";

  out << "<g class=\"days\">";
  for (std::size_t d = 0; d < days.size(); ++d) {
    out << "<rect x=\"" << d * kDayWidth << "\" width=\"10\" height=\"" << Coordinate(kHeight)
        << "\">";
    WriteDayTitle(days[d], series, figures[d], out);
    out << "</rect>\n";
  }
  out << "</g>\n</svg>\n";
  WriteXAxis(days, out);
  out << "</div>\n";
  WriteBusiestPanel(days, series, drawn, figures, out);
  WriteDaysTable(days, out);
  out << "</section>\n";
}

}  // namespace tresk::report_command::html
