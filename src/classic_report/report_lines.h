#pragma once
// The lines of the box-drawn report table, as code page 437 bytes: the four header lines (top
// border, two title lines, rule), one line per node through the row template, and the bottom
// border. Each is 73 characters while its numbers fit their fields; a wide number makes its line
// longer, and the line is still written whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classic_report/write_report.h"

namespace tresk::classic_report {

// 0xBA, "####", 0xB3, "\        \", then 0xB3-separated "#####.#" (three), "####.#%",
// "#####.#", "#######", "####.#%", and 0xBA.
extern const std::string_view kRowTemplate;

std::vector<std::string> HeaderLines();
std::string RowLine(int64_t node, std::string_view lastCall, const NodeFigures& figures,
                    int64_t maxPacket);
std::string BottomBorder();

}  // namespace tresk::classic_report
