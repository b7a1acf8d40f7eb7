#include "report_command/html_escape.h"

#include <cstdint>

#include "report_command/shown_text.h"

namespace tresk::report_command {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const char c = text.front();
    std::size_t length = Utf8Length(text);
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
        if (length == 0) {
          out += kReplacementCharacter;
          length = 1;
        } else if ((length == 1 && ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)) ||
                   (length == 2 && c == '\xC2' && static_cast<uint8_t>(text[1]) < 0xA0)) {
          out += kReplacementCharacter;  // a C0 or C1 control
        } else {
          out += text.substr(0, length);
        }
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tresk::report_command
