/*
 * Builds the report table's lines as strings and writes nothing itself. Borders and titles are
 * assembled from one table of column widths, while each node's row comes from FillTemplate and the
 * row template. The two line up only because the template's fields have those same widths, so a
 * column change must touch both.
 */
#include "classic_report/report_lines.h"

#include <array>

#include "classic_report/number_format.h"

namespace tresk::classic_report {

const std::string_view kRowTemplate =
    "\xBA####\xB3\\        \\\xB3#####.#\xB3#####.#\xB3#####.#\xB3####.#%\xB3#####.#\xB3"
    "#######\xB3####.#%\xBA";

namespace {

// Inner widths without the frame: they add up to 63, and 8 separators and 2 edges make the 73 of a
// line. Each title below must be exactly as wide as its column, since TitleLine does not pad.
constexpr std::array<std::size_t, 9> kColumnWidths = {4, 10, 7, 7, 7, 7, 7, 7, 7};

constexpr std::array<std::string_view, 9> kFirstTitles = {"    ",    "   Date Of", "KB Sent",
                                                          "KB Recd", "Connect",    "Failure",
                                                          "       ", "Clients",    "  Share"};
constexpr std::array<std::string_view, 9> kSecondTitles = {"Node",    " Last Call", "Per Day",
                                                           "Per Day", "Per Day",    "   Rate",
                                                           "Net CPS", "HD Free",    "Of Cost"};

std::string Border(char left, char fill, char separator, char right) {
  std::string line(1, left);
  for (std::size_t column = 0; column < kColumnWidths.size(); ++column) {
    if (column > 0) line += separator;
    line.append(kColumnWidths[column], fill);
  }
  return line + right;
}

std::string TitleLine(const std::array<std::string_view, 9>& titles) {
  std::string line(1, '\xBA');
  for (std::size_t column = 0; column < titles.size(); ++column) {
    if (column > 0) line += '\xB3';
    line += titles[column];
  }
  return line + '\xBA';
}

}  // namespace

std::vector<std::string> HeaderLines() {
  return {Border('\xC9', '\xCD', '\xD1', '\xBB'), TitleLine(kFirstTitles), TitleLine(kSecondTitles),
          Border('\xC7', '\xC4', '\xC5', '\xB6')};
}

std::string RowLine(int64_t node, std::string_view lastCall, const NodeFigures& figures,
                    int64_t maxPacket) {
  // Values go to fields by position, so their order must follow the template. A missing failure
  // rate still keeps the literal percent sign after its field, giving "     -%".
  return FillTemplate(kRowTemplate, {node, lastCall, figures.kbSentPerDay, figures.kbReceivedPerDay,
                                     figures.callsPerDay, figures.failureRate, figures.netCps,
                                     maxPacket, figures.costShare});
}

std::string BottomBorder() {
  return Border('\xC8', '\xCD', '\xCF', '\xBC');
}

}  // namespace tresk::classic_report
