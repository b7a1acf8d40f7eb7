#pragma once
// The drawing of the page's bar charts in SVG viewBox units: coordinates, scale labels and bars
// that come out the same for the same figures.

#include <cstddef>
#include <string>

namespace tresk::report_command::html {

// One day's column of a chart is this wide.
constexpr int kDayWidth = 10;

// A coordinate with at most one decimal and none when it is whole.
std::string Coordinate(double value);
// A scale end as a short label: 250, 2.5, 0.25; 1.5e+07 from ten million on.
std::string ScaleLabel(double value);
// part as a percentage of whole, for a CSS position: "12.5%".
std::string PercentOf(double part, double whole);

// Where bars stand in a day's column: apart while there is room, side by side once the days
// are too narrow for a gap (past two months), and then in whole units (a unit is about a pixel
// high), which keeps a year's page small.
struct BarColumn {
  int inset = 1;
  int width = 8;
  double ticksPerUnit = 10.0;
};
BarColumn ColumnFor(std::size_t dayCount);

// Appends to path a bar from top to bottom in the column of day; nothing when it rounds to no
// height.
void AppendBar(std::string& path, std::size_t day, const BarColumn& column, double top,
               double bottom);

}  // namespace tresk::report_command::html
