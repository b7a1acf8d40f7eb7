#include "base/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tresk {
namespace {

TEST(CharsetTest, SettingNamesOneOfThreeInAnyCase) {
  EXPECT_EQ(CharsetNamed("utf8"), Charset::Utf8);
  EXPECT_EQ(CharsetNamed("UTF-8"), Charset::Utf8);
  EXPECT_EQ(CharsetNamed("ASCII"), Charset::Ascii);
  EXPECT_EQ(CharsetNamed("Cp437"), Charset::Cp437);
  for (std::string_view other : {"", "latin1", "utf", "cp 437", "ascii7", "437"}) {
    EXPECT_EQ(CharsetNamed(other), std::nullopt) << other;
  }
}

TEST(CharsetTest, LocaleNamesUtf8) {
  for (std::string_view utf8 : {"C.UTF-8", "en_US.utf8", "de_DE.UTF_8@euro", "UTF-8"}) {
    EXPECT_TRUE(LocaleNamesUtf8(utf8)) << utf8;
  }
  for (std::string_view other : {"", "C", "POSIX", "en_US.ISO-8859-1", "ru_RU.KOI8-R"}) {
    EXPECT_FALSE(LocaleNamesUtf8(other)) << other;
  }
}

TEST(CharsetTest, ChoiceBySettingThenLocaleThenDevice) {
  struct Case {
    std::optional<std::string_view> setting;
    std::string_view locale;
    bool terminal;
    Charset expected;
  };
  const Case cases[] = {
      // The setting wins over the locale, on a terminal and off it.
      {"cp437", "C.UTF-8", true, Charset::Cp437},
      {"ascii", "C.UTF-8", false, Charset::Ascii},
      {"utf8", "C", true, Charset::Utf8},
      // Without a setting, or with one that names nothing, the locale decides.
      {std::nullopt, "en_US.UTF-8", true, Charset::Utf8},
      {std::nullopt, "en_US.UTF-8", false, Charset::Utf8},
      {"latin1", "C.UTF-8", true, Charset::Utf8},
      {"", "C.UTF-8", false, Charset::Utf8},
      // No UTF-8: a terminal gets ASCII, a pipe or a file the bytes.
      {std::nullopt, "C", true, Charset::Ascii},
      {std::nullopt, "", true, Charset::Ascii},
      {std::nullopt, "C", false, Charset::Cp437},
      {"latin1", "", false, Charset::Cp437},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseCharset(c.setting, c.locale, c.terminal), c.expected)
        << (c.setting ? *c.setting : "(unset)") << " / " << c.locale << " / " << c.terminal;
  }
}

TEST(ShownTextTest, Utf8ShowsEveryCharacterAsItself) {
  EXPECT_EQ(ShownText("\xC9\xCD\xBB\xBA\xC8\xBC\xB3\xC4\xC5", Charset::Utf8),
            "\u2554\u2550\u2557\u2551\u255A\u255D\u2502\u2500\u253C");
  EXPECT_EQ(ShownText("\x80\x9B\xE1\xF8\xFF", Charset::Utf8), "\u00C7\u00A2\u00DF\u00B0\u00A0");
  EXPECT_EQ(ShownText("plain text 123", Charset::Utf8), "plain text 123");
  // Control bytes as their screen glyphs, never as controls.
  EXPECT_EQ(ShownText("\x1b[2J\x07", Charset::Utf8), "\u2190[2J\u2022");
}

TEST(ShownTextTest, AsciiDrawsTheReportsBoxesWithPlusMinusBarAndEquals) {
  // The four kinds of table line: top border, title or node row, rule, bottom border.
  EXPECT_EQ(ShownText("\xC9\xCD\xCD\xD1\xCD\xBB", Charset::Ascii), "+==+=+");
  EXPECT_EQ(ShownText("\xBA 12\xB3x\xBA", Charset::Ascii), "| 12|x|");
  EXPECT_EQ(ShownText("\xC7\xC4\xC5\xC4\xB6", Charset::Ascii), "+-+-+");
  EXPECT_EQ(ShownText("\xC8\xCD\xCF\xCD\xBC", Charset::Ascii), "+=+=+");
  // Single-line corners and tees too; other characters above 127 as "?".
  EXPECT_EQ(ShownText("\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1", Charset::Ascii), "++++++++");
  EXPECT_EQ(ShownText("\x81\xB0\xDB\xE1\xFF", Charset::Ascii), "?????");
  EXPECT_EQ(ShownText(std::string("\x1b[2J\x7F\0", 6), Charset::Ascii), ".[2J. ");
}

TEST(ShownTextTest, Cp437KeepsTheBytesButNoControls) {
  EXPECT_EQ(ShownText("\xC9\xCD\xBA\xE1\xFF ok", Charset::Cp437), "\xC9\xCD\xBA\xE1\xFF ok");
  EXPECT_EQ(ShownText(std::string("\x1b[2J\0", 5), Charset::Cp437), ".[2J ");
  // 0x80 to 0x9F are letters here but C1 controls (0x9B opens a control sequence) elsewhere.
  EXPECT_EQ(ShownText("\x9B"
                      "2J\x80\x9F\xA0",
                      Charset::Cp437),
            ".2J..\xA0");
}

}  // namespace
}  // namespace tresk
