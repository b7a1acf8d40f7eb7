#include "base/charset.h"

#include <string>

namespace tresk {

namespace {
// Lower case, without the "-" and "_" that spellings of one name differ by.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return folded;
}
}  // namespace

std::optional<Charset> CharsetNamed(std::string_view setting) {
  const std::string name = Folded(setting);
  if (name == "utf8") return Charset::Utf8;
  if (name == "ascii") return Charset::Ascii;
  if (name == "cp437") return Charset::Cp437;
  return std::nullopt;
}

bool LocaleNamesUtf8(std::string_view locale) {
  return Folded(locale).find("utf8") != std::string::npos;
}

Charset ChooseCharset(std::optional<std::string_view> setting, std::string_view locale,
                      bool terminal) {
  if (setting) {
    if (const std::optional<Charset> named = CharsetNamed(*setting)) return *named;
  }
  if (LocaleNamesUtf8(locale)) return Charset::Utf8;
  return terminal ? Charset::Ascii : Charset::Cp437;
}

}  // namespace tresk
