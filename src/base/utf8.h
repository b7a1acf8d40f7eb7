#pragma once
// UTF-8 from outside (the host's logs and the names in its tree): where a valid character
// stands and what it holds, and text made safe to show in any form, in which valid UTF-8 stays
// as it is, and a byte that is not part of a valid character, and every C0 and C1 control but
// those the form keeps, becomes U+FFFD, so nothing from a file reaches a terminal, a
// spreadsheet or a page as a control.

#include <cstddef>
#include <string>
#include <string_view>

namespace tresk::base {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 character at the start of text (shortest form, no surrogates, at
// most U+10FFFF), 0 when there is none.
std::size_t Utf8Length(std::string_view text);

// The code of one valid character, as long as Utf8Length says.
char32_t Utf8CodeOf(std::string_view character);

// The controls that stay as they are.
enum class KeptControls {
  Tab,             // text shown on one line (a cell, a field)
  TabAndLineFeed,  // text of several lines (a page's block of log lines)
};

std::string ShowableUtf8(std::string_view text, KeptControls kept);

}  // namespace tresk::base
