#pragma once
// The parts every JSON output of the report mode shares.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "report_command/view_results.h"

namespace tresk::report_command {

using Json = nlohmann::ordered_json;

// The object's opening keys: the host, the view, the period, the files read, the days without
// a day file and the records that have no row.
Json JsonHeaderObject(const ReportHeader& header, std::string_view view);

// The whole output: indented, bytes that are not UTF-8 replaced (names from a hostile tree).
std::string JsonText(const Json& json);

}  // namespace tresk::report_command
