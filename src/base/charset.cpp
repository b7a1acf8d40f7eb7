/*
 * Chooses the charset for shown text and converts text between code page 437, UTF-8 and UTF-16.
 * One table of 256 characters serves both directions: ShownText indexes it by byte, while
 * Cp437OfName searches it for the byte of a character. The charset choice goes from the setting to
 * the device and the locale, and ChooseReaderCharset adjusts what ChooseCharset returns. Nothing
 * here keeps state, so the functions may be called in any order.
 */
#include "base/charset.h"

#include <array>
#include <string>

#include "base/utf8.h"

namespace tresk::base {

namespace {

// What each code page 437 byte looks like on the screen, as Unicode. The control bytes have
// their screen glyphs; 0 shows as a blank.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The boxes in plain ASCII: "|" for the verticals, "-" and "=" for the single and double
// horizontals, "+" for every corner, tee and cross; 0 for the bytes that are not box lines.
constexpr char AsciiBoxOf(unsigned char byte) {
  switch (byte) {
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    default:
      // The straight lines inside this range were taken by the cases above, so what remains is
      // corners, tees and crosses. The shades 0xB0 to 0xB2 and the blocks from 0xDB on lie outside
      // it and give 0.
      return byte >= 0xB4 && byte <= 0xDA ? '+' : 0;
  }
}

// Lower case, without the "-" and "_" that spellings of one name differ by.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    // Only A to Z are folded, by their distance of 32 to the small letters, so the result depends
    // on no locale and bytes above 127 stay as they are.
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return folded;
}
}  // namespace

std::optional<Charset> CharsetNamed(std::string_view setting) {
  const std::string name = Folded(setting);
  // The whole folded name must match: "UTF-8" and "utf_8" both arrive here as "utf8", but a name
  // with a blank after it matches nothing.
  if (name == "utf8") return Charset::Utf8;
  if (name == "ascii") return Charset::Ascii;
  if (name == "cp437") return Charset::Cp437;
  return std::nullopt;
}

bool LocaleNamesUtf8(std::string_view locale) {
  // A search rather than a comparison, because a locale name carries a language and country too:
  // "en_US.UTF-8" folds to "enus.utf8".
  return Folded(locale).find("utf8") != std::string::npos;
}

Charset ChooseCharset(std::optional<std::string_view> setting, std::string_view locale,
                      OutputDevice device) {
  if (setting) {
    // A setting that names no charset is passed over here and the choice goes on as if there were
    // none.
    if (const std::optional<Charset> named = CharsetNamed(*setting)) return *named;
  }
  if (device == OutputDevice::UnicodeConsole || LocaleNamesUtf8(locale)) return Charset::Utf8;
  return device == OutputDevice::Terminal ? Charset::Ascii : Charset::Cp437;
}

Charset ChooseReaderCharset(std::optional<std::string_view> setting, std::string_view locale,
                            OutputDevice device) {
  const Charset chosen = ChooseCharset(setting, locale, device);
  // The chosen value alone cannot tell a code page 437 that was asked for from one that is the
  // fallback for a pipe, so the setting is read again. Into a pipe under the locale "C", no
  // setting gives ASCII here, while "cp437" stays.
  const bool asked = setting && CharsetNamed(*setting);
  return chosen == Charset::Cp437 && !asked ? Charset::Ascii : chosen;
}

bool WrittenAsUtf16(Charset charset, OutputDevice device) {
  return charset == Charset::Utf8 && device == OutputDevice::UnicodeConsole;
}

std::u16string Utf16Of(std::string_view utf8) {
  std::u16string out;
  // Enough for the whole result: a malformed byte gives one unit, and only a character of four
  // bytes gives two.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = Utf8Length(utf8);
    // Length 0 marks a malformed start. Dropping just one byte keeps the loop moving and lets a
    // good sequence right behind it still be read.
    if (length == 0) {
      out += u'\uFFFD';
      utf8.remove_prefix(1);
      continue;
    }
    char32_t code = Utf8CodeOf(utf8.substr(0, length));
    utf8.remove_prefix(length);
    if (code >= 0x10000) {
      // Codes beyond 16 bits need a surrogate pair, ten bits in each half. U+1F600 leaves 0xF600,
      // which gives 0xD83D and 0xDE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Cp437OfName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool beyondAscii = false;
  for (std::string_view rest = name; !rest.empty();) {
    const std::size_t length = Utf8Length(rest);
    // One malformed place anywhere drops what was converted so far, so a name never comes out
    // partly converted.
    if (length == 0) return std::string(name);  // not UTF-8: the host's own bytes
    const char32_t code = Utf8CodeOf(rest.substr(0, length));
    rest.remove_prefix(length);
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    beyondAscii = true;
    char shown = '?';
    // The search starts at 0x80 so that the glyphs of the control bytes are not found: U+263A
    // would otherwise put byte 0x01 into the name. U+00E9 is found at 0x82.
    for (std::size_t c = 0x80; c < kCp437.size(); ++c) {
      if (kCp437[c] == code) {
        shown = static_cast<char>(c);
        break;
      }
    }
    out += shown;
  }
  return beyondAscii ? out : std::string(name);
}

std::string ShownText(std::string_view cp437, Charset charset) {
  std::string out;
  // An estimate, not a limit: a box character takes three bytes in UTF-8, and the string grows
  // when there are many.
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // UTF-8 must be handled before the tests for control bytes, since the table gives those a
    // glyph. No entry of the table is itself a control character.
    if (charset == Charset::Utf8) {
      AppendUtf8(out, kCp437[byte]);
    } else if (byte == 0) {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7F ||
               (charset == Charset::Cp437 && byte >= 0x80 && byte <= 0x9F)) {
      out += '.';
    } else if (byte < 0x80 || charset == Charset::Cp437) {
      out += c;
    } else {
      // Only ASCII with a byte from 0x80 on gets this far: the corner 0xC9 becomes "+", the letter
      // 0x82 "?".
      const char box = AsciiBoxOf(byte);
      out += box != 0 ? box : '?';
    }
  }
  return out;
}

}  // namespace tresk::base
