#include "report_command/html_escape.h"

#include "base/utf8.h"

namespace tresk::report_command {

std::string EscapeHtml(std::string_view text) {
  // Markup is ASCII, which neither a valid character of more bytes nor U+FFFD holds, so it is
  // escaped after the controls are replaced.
  const std::string showable = base::ShowableUtf8(text, base::KeptControls::TabAndLineFeed);
  std::string out;
  out.reserve(showable.size());
  for (const char c : showable) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace tresk::report_command
