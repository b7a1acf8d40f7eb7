#include "report_command/html_chart_drawing.h"

#include <charconv>
#include <cmath>

#include "report_command/html_figures.h"

namespace tresk::report_command::html {

std::string Coordinate(double value) {
  std::string text = Fixed(std::round(value * 10.0) / 10.0, 1);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

std::string ScaleLabel(double value) {
  // Past seven digits a label would not fit beside the chart.
  if (value >= 1e7) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return error == std::errc() ? std::string(text, end) : std::string("\xE2\x80\x93");
  }
  std::string text = Fixed(value, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string PercentOf(double part, double whole) {
  return Coordinate(100.0 * part / whole) + "%";
}

BarColumn ColumnFor(std::size_t dayCount) {
  return dayCount > 62 ? BarColumn{0, kDayWidth, 1.0} : BarColumn{};
}

// Both ends are rounded to whole ticks first, so the height is exact and a bar of nothing is
// never drawn, however the arithmetic is contracted.
void AppendBar(std::string& path, std::size_t day, const BarColumn& column, double top,
               double bottom) {
  const double topTicks = std::round(top * column.ticksPerUnit);
  const double bottomTicks = std::round(bottom * column.ticksPerUnit);
  if (!std::isfinite(topTicks) || !std::isfinite(bottomTicks) || !(bottomTicks > topTicks)) {
    return;
  }
  const std::string width = std::to_string(column.width);
  path += 'M' + std::to_string(day * kDayWidth + static_cast<std::size_t>(column.inset)) + ' ' +
          Coordinate(topTicks / column.ticksPerUnit) + 'h' + width + 'v' +
          Coordinate((bottomTicks - topTicks) / column.ticksPerUnit) + "h-" + width + 'z';
}

}  // namespace tresk::report_command::html
