/*
 * Runs base::ShowableUtf8 over a table of inputs, each with the controls to keep and the exact
 * output expected. Well-formed text must come back unchanged. In a malformed sequence each byte
 * gets its own replacement character, while a well-formed two-byte C1 control gets one for both
 * bytes.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

constexpr base::KeptControls kTab = base::KeptControls::Tab;
constexpr base::KeptControls kLines = base::KeptControls::TabAndLineFeed;

TEST(ShowableUtf8Test, ValidTextStaysAndBadBytesAndControlsBecomeReplacements) {
  // Held as a string so that expected values can be joined with +.
  const std::string r(base::kReplacementCharacter);
  const struct {
    std::string text;
    base::KeptControls kept;
    std::string shown;
  } cases[] = {
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF", kTab,
       "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF"},
      {"a\xFF"
       "b",
       kTab, "a" + r + "b"},
      {"\xC0\xBC", kTab, r + r},                  // an overlong "<"
      {"\xE0\x80\xBC", kTab, r + r + r},          // an overlong "<" in three bytes
      {"\xED\xA0\x80", kTab, r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", kTab, r + r + r + r},  // beyond U+10FFFF
      {"\xE2\x82", kTab, r + r},                  // cut short
      {"\xE2\x82x", kTab, r + r + "x"},           // cut short by the next character
      {std::string("a\0b\x1B[2J\x7F", 8), kTab, "a" + r + "b" + r + "[2J" + r},
      {"\xC2\x80\xC2\x85\xC2\x9F\xC2\xA0", kTab, r + r + r + "\xC2\xA0"},  // C1, then NBSP
      {"tab\there\r\nnext", kTab, "tab\there" + r + r + "next"},
      {"tab\there\r\nnext", kLines, "tab\there" + r + "\nnext"},
      {"", kLines, ""},
  };
  // The cases have no names, so a failure prints the input text to tell which one it was.
  for (const auto& one : cases) {
    EXPECT_EQ(base::ShowableUtf8(one.text, one.kept), one.shown) << one.text;
  }
}

}  // namespace
}  // namespace tresk
