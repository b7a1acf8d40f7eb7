#pragma once
// Text and number helpers shared by every subsystem. Texts are 8-bit code page 437 bytes;
// positions count from 1 and 0 means "not found". Case folding touches only a to z.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tresk::base {

// Ctrl-Z: in a text file of the host, nothing after it is text.
inline constexpr char kEndOfText = 0x1A;

// ASCII-only upper-casing, as the host's keyword tests fold letters.
inline char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
std::string UpperCase(std::string_view text);

// Position of the first case-insensitive occurrence of key in text, from 1; 0 when absent.
// An empty text gives 0 whatever the key; an empty key in a non-empty text gives 1.
// Positions are not limited to 16 bits: call records may be far longer than 32767 characters.
std::size_t FindText(std::string_view text, std::string_view key);

// The text before / after the first occurrence of key, in its own case; the whole text when the
// key does not occur.
std::string_view TextBefore(std::string_view text, std::string_view key);
std::string_view TextAfter(std::string_view text, std::string_view key);

// The text without its leading and trailing blanks (spaces; a tab is kept).
std::string_view Trimmed(std::string_view text);

// Drops trailing blanks, then one trailing backslash.
std::string TrimPath(std::string_view path);
// TrimPath, and a bare drive ("C:") becomes its root ("C:\").
std::string DirSpec(std::string_view path);

std::string IntText(int16_t value);
std::string LongText(int32_t value);
// Decimal text with "0" put in front up to width; never shortened. For a negative value the
// minus sign counts towards the width and the zeros go in front of it (-5 at width 4: 00-5).
std::string ZeroPad(int16_t value, int16_t width);

// The number at the start of text, as a double; 0 when the text does not begin with one.
// Blanks, tabs, CR and LF are ignored wherever they stand, so a number is continued across a
// line break. Accepts sign, digits, point, exponent with E or D, &octal, &O octal and &H hex.
double NumberValue(std::string_view text);

// NumberValue's number and how many characters of the text it was read from, up to its last
// character (blanks after it not counted); length 0 when the text does not begin with a number.
struct NumberPrefix {
  double value = 0.0;
  std::size_t length = 0;
};
NumberPrefix ReadNumberPrefix(std::string_view text);

}  // namespace tresk::base
