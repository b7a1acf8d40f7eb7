#pragma once
// The fixed parts of the HTML page: its style sheet and its one script, which sorts a table by
// the column whose heading is clicked. Nothing in them comes from the host.

#include <string_view>

namespace tresk::report_command {

extern const std::string_view kPageStyle;
extern const std::string_view kSortScript;
// The page's Content-Security-Policy: nothing is fetched, and only kSortScript may run, so even
// markup that slipped through could not start a script.
extern const std::string_view kContentSecurityPolicy;

}  // namespace tresk::report_command
