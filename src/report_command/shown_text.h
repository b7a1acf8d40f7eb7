#pragma once
// Text from the host's logs made safe to show in any format: valid UTF-8 stays as it is, a byte
// that is not, and every control character but the tab, becomes U+FFFD, so nothing in a log
// can reach a terminal, a spreadsheet or a page as a control.

#include <cstddef>
#include <string>
#include <string_view>

namespace tresk::report_command {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 character at the start of text (shortest form, no surrogates, at
// most U+10FFFF), 0 when there is none.
std::size_t Utf8Length(std::string_view text);

std::string ShownText(std::string_view text);

}  // namespace tresk::report_command
