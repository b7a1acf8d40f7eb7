/*
 * Holds one set of drawing pieces per character set and gives out a reference to the one asked
 * for. The sets are function statics, so the reference stays good after the call; a value outside
 * the named cases gets ASCII.
 */
#include "report_command/text_style.h"

namespace tresk::report_command {

const BoxChars& BoxCharsOf(base::Charset charset) {
  static const BoxChars utf8{"─", "│", "┌", "┬", "┐", "├",
                             "┼", "┤", "└", "┴", "┘", {"░", "▒", "▓", "█"}};
  static const BoxChars cp437{"\xC4", "\xB3", "\xDA", "\xC2",
                              "\xBF", "\xC3", "\xC5", "\xB4",
                              "\xC0", "\xC1", "\xD9", {"\xB0", "\xB1", "\xB2", "\xDB"}};
  static const BoxChars ascii{"-", "|", "+", "+", "+", "+",
                              "+", "+", "+", "+", "+", {".", ":", "+", "#"}};
  switch (charset) {
    case base::Charset::Utf8:
      return utf8;
    case base::Charset::Cp437:
      return cp437;
    case base::Charset::Ascii:
      break;
  }
  return ascii;
}

}  // namespace tresk::report_command
