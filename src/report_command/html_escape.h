#pragma once
// Text from the host's tree (its path, the names of its files) made safe for an HTML page.

#include <string>
#include <string_view>

namespace tresk::report_command {

// The text as HTML character data or a quoted attribute value: & < > " ' become references,
// valid UTF-8 stays as it is, and every byte that is not part of a valid UTF-8 character, and
// every control character but tab and line feed, becomes U+FFFD, so the page stays well-formed
// whatever the bytes.
std::string EscapeHtml(std::string_view text);

}  // namespace tresk::report_command
