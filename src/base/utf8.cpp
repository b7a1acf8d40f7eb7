#include "base/utf8.h"

#include <cstdint>

namespace tresk::base {

std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

char32_t Utf8CodeOf(std::string_view character) {
  const auto lead = static_cast<uint8_t>(character[0]);
  if (character.size() == 1) return lead;
  // The lead byte holds 5, 4 or 3 bits of the code, the continuation bytes 6 each.
  char32_t code = lead & (0x7Fu >> character.size());
  for (const char c : character.substr(1)) code = (code << 6) | (static_cast<uint8_t>(c) & 0x3Fu);
  return code;
}

std::string ShowableUtf8(std::string_view text, KeptControls kept) {
  const bool lineFeedKept = kept == KeptControls::TabAndLineFeed;
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<uint8_t>(text.front());
    std::size_t length = Utf8Length(text);
    if (length == 0) {
      out += kReplacementCharacter;
      length = 1;
    } else if ((length == 1 &&
                ((c < 0x20 && c != '\t' && (c != '\n' || !lineFeedKept)) || c == 0x7F)) ||
               (length == 2 && c == 0xC2 && static_cast<uint8_t>(text[1]) < 0xA0)) {
      out += kReplacementCharacter;  // a C0 or C1 control
    } else {
      out += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tresk::base
