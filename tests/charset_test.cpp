#include "base/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tresk {
namespace {

TEST(CharsetTest, SettingNamesOneOfThreeInAnyCase) {
  EXPECT_EQ(base::CharsetNamed("utf8"), base::Charset::Utf8);
  EXPECT_EQ(base::CharsetNamed("UTF-8"), base::Charset::Utf8);
  EXPECT_EQ(base::CharsetNamed("ASCII"), base::Charset::Ascii);
  EXPECT_EQ(base::CharsetNamed("Cp437"), base::Charset::Cp437);
  for (std::string_view other : {"", "latin1", "utf", "cp 437", "ascii7", "437"}) {
    EXPECT_EQ(base::CharsetNamed(other), std::nullopt) << other;
  }
}

TEST(CharsetTest, LocaleNamesUtf8) {
  for (std::string_view utf8 : {"C.UTF-8", "en_US.utf8", "de_DE.UTF_8@euro", "UTF-8"}) {
    EXPECT_TRUE(base::LocaleNamesUtf8(utf8)) << utf8;
  }
  for (std::string_view other : {"", "C", "POSIX", "en_US.ISO-8859-1", "ru_RU.KOI8-R"}) {
    EXPECT_FALSE(base::LocaleNamesUtf8(other)) << other;
  }
}

TEST(CharsetTest, ChoiceBySettingThenLocaleThenDevice) {
  constexpr base::OutputDevice kPipe = base::OutputDevice::PipeOrFile;
  constexpr base::OutputDevice kTerminal = base::OutputDevice::Terminal;
  constexpr base::OutputDevice kConsole = base::OutputDevice::UnicodeConsole;
  struct Case {
    std::optional<std::string_view> setting;
    std::string_view locale;
    base::OutputDevice device;
    base::Charset expected;
  };
  const Case cases[] = {
      // The setting wins over the locale and the device.
      {"cp437", "C.UTF-8", kTerminal, base::Charset::Cp437},
      {"ascii", "C.UTF-8", kPipe, base::Charset::Ascii},
      {"utf8", "C", kTerminal, base::Charset::Utf8},
      {"cp437", "", kConsole, base::Charset::Cp437},
      {"ascii", "", kConsole, base::Charset::Ascii},
      // Without a setting, or with one that names nothing, the locale decides.
      {std::nullopt, "en_US.UTF-8", kTerminal, base::Charset::Utf8},
      {std::nullopt, "en_US.UTF-8", kPipe, base::Charset::Utf8},
      {"latin1", "C.UTF-8", kTerminal, base::Charset::Utf8},
      {"", "C.UTF-8", kPipe, base::Charset::Utf8},
      // No UTF-8: a terminal gets ASCII, a pipe or a file the bytes, a console Unicode.
      {std::nullopt, "C", kTerminal, base::Charset::Ascii},
      {std::nullopt, "", kTerminal, base::Charset::Ascii},
      {std::nullopt, "C", kPipe, base::Charset::Cp437},
      {"latin1", "", kPipe, base::Charset::Cp437},
      {std::nullopt, "", kConsole, base::Charset::Utf8},
      {"latin1", "C", kConsole, base::Charset::Utf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::ChooseCharset(c.setting, c.locale, c.device), c.expected)
        << (c.setting ? *c.setting : "(unset)") << " / " << c.locale << " / "
        << static_cast<int>(c.device);
  }
}

// The report mode's tables are read by a person: code page 437 only when asked for.
TEST(CharsetTest, TextForAReaderIsAsciiUnlessUtf8IsKnownOrCodePage437Asked) {
  struct Case {
    std::optional<std::string_view> setting;
    std::string_view locale;
    base::OutputDevice device;
    base::Charset expected;
  };
  const Case cases[] = {
      {std::nullopt, "", base::OutputDevice::PipeOrFile, base::Charset::Ascii},
      {std::nullopt, "C", base::OutputDevice::PipeOrFile, base::Charset::Ascii},
      {"latin1", "", base::OutputDevice::PipeOrFile, base::Charset::Ascii},
      {std::nullopt, "C", base::OutputDevice::Terminal, base::Charset::Ascii},
      {std::nullopt, "C.UTF-8", base::OutputDevice::PipeOrFile, base::Charset::Utf8},
      {std::nullopt, "", base::OutputDevice::UnicodeConsole, base::Charset::Utf8},
      {"cp437", "", base::OutputDevice::PipeOrFile, base::Charset::Cp437},
      {"CP437", "C.UTF-8", base::OutputDevice::Terminal, base::Charset::Cp437},
      {"utf8", "", base::OutputDevice::PipeOrFile, base::Charset::Utf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::ChooseReaderCharset(c.setting, c.locale, c.device), c.expected)
        << (c.setting ? *c.setting : "(unset)") << " / " << c.locale << " / "
        << static_cast<int>(c.device);
  }
}

TEST(CharsetTest, OnlyUnicodeTextOnAUnicodeConsoleGoesAsUtf16) {
  EXPECT_TRUE(base::WrittenAsUtf16(base::Charset::Utf8, base::OutputDevice::UnicodeConsole));
  // A console set to code page 437 shows those bytes as the host's tools did.
  EXPECT_FALSE(base::WrittenAsUtf16(base::Charset::Cp437, base::OutputDevice::UnicodeConsole));
  EXPECT_FALSE(base::WrittenAsUtf16(base::Charset::Ascii, base::OutputDevice::UnicodeConsole));
  for (base::OutputDevice bytes : {base::OutputDevice::PipeOrFile, base::OutputDevice::Terminal}) {
    for (base::Charset charset :
         {base::Charset::Utf8, base::Charset::Cp437, base::Charset::Ascii}) {
      EXPECT_FALSE(base::WrittenAsUtf16(charset, bytes));
    }
  }
}

TEST(Utf16Test, EveryCodePage437CharacterShownIsOneUnit) {
  // The report's boxes, as a console that takes UTF-16 gets them.
  EXPECT_EQ(base::Utf16Of(base::ShownText("\xC9\xCD\xD1\xBB\xBA\xB3\xC7\xC4\xC5\xB6\xC8\xCF\xBC",
                                          base::Charset::Utf8)),
            u"\u2554\u2550\u2564\u2557\u2551\u2502\u255F\u2500\u253C\u2562\u255A\u2567\u255D");
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown =
        base::ShownText(std::string(1, static_cast<char>(byte)), base::Charset::Utf8);
    const std::u16string wide = base::Utf16Of(shown);
    ASSERT_EQ(wide.size(), 1u) << byte;
    EXPECT_NE(wide[0], u'\uFFFD') << byte;
    EXPECT_EQ(wide[0] < 0x80, shown.size() == 1) << byte;
  }
  // Escape sequences of the drawn screen pass as they are.
  EXPECT_EQ(base::Utf16Of("\x1b[2;1H\x1b[K ok\r\n"), u"\x1b[2;1H\x1b[K ok\r\n");
}

TEST(Utf16Test, FourByteSequencesAsPairsAndMalformedBytesAsReplacements) {
  const struct {
    std::string_view utf8;
    std::u16string_view utf16;
  } cases[] = {
      {"\xF0\x9F\x93\x9E", u"\U0001F4DE"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      // One replacement for each byte outside a well-formed sequence, and the rest kept.
      {"a\xE2\x95", u"a\uFFFD\uFFFD"},
      {"\x80x", u"\uFFFDx"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF\xE2\x95\x94", u"\uFFFD\u2554"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::Utf16Of(c.utf8), c.utf16) << testing::PrintToString(std::string(c.utf8));
  }
}

TEST(ShownTextTest, Utf8ShowsEveryCharacterAsItself) {
  EXPECT_EQ(base::ShownText("\xC9\xCD\xBB\xBA\xC8\xBC\xB3\xC4\xC5", base::Charset::Utf8),
            "\u2554\u2550\u2557\u2551\u255A\u255D\u2502\u2500\u253C");
  EXPECT_EQ(base::ShownText("\x80\x9B\xE1\xF8\xFF", base::Charset::Utf8),
            "\u00C7\u00A2\u00DF\u00B0\u00A0");
  EXPECT_EQ(base::ShownText("plain text 123", base::Charset::Utf8), "plain text 123");
  // Control bytes as their screen glyphs, never as controls.
  EXPECT_EQ(base::ShownText("\x1b[2J\x07", base::Charset::Utf8), "\u2190[2J\u2022");
}

TEST(ShownTextTest, AsciiDrawsTheReportsBoxesWithPlusMinusBarAndEquals) {
  // The four kinds of table line: top border, title or node row, rule, bottom border.
  EXPECT_EQ(base::ShownText("\xC9\xCD\xCD\xD1\xCD\xBB", base::Charset::Ascii), "+==+=+");
  EXPECT_EQ(base::ShownText("\xBA 12\xB3x\xBA", base::Charset::Ascii), "| 12|x|");
  EXPECT_EQ(base::ShownText("\xC7\xC4\xC5\xC4\xB6", base::Charset::Ascii), "+-+-+");
  EXPECT_EQ(base::ShownText("\xC8\xCD\xCF\xCD\xBC", base::Charset::Ascii), "+=+=+");
  // Single-line corners and tees too; other characters above 127 as "?".
  EXPECT_EQ(base::ShownText("\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1", base::Charset::Ascii), "++++++++");
  EXPECT_EQ(base::ShownText("\x81\xB0\xDB\xE1\xFF", base::Charset::Ascii), "?????");
  EXPECT_EQ(base::ShownText(std::string("\x1b[2J\x7F\0", 6), base::Charset::Ascii), ".[2J. ");
}

TEST(ShownTextTest, Cp437KeepsTheBytesButNoControls) {
  EXPECT_EQ(base::ShownText("\xC9\xCD\xBA\xE1\xFF ok", base::Charset::Cp437),
            "\xC9\xCD\xBA\xE1\xFF ok");
  EXPECT_EQ(base::ShownText(std::string("\x1b[2J\0", 5), base::Charset::Cp437), ".[2J ");
  // 0x80 to 0x9F are letters here but C1 controls (0x9B opens a control sequence) elsewhere.
  EXPECT_EQ(base::ShownText("\x9B"
                            "2J\x80\x9F\xA0",
                            base::Charset::Cp437),
            ".2J..\xA0");
}

// Names in messages: a UTF-8 name is spelled in code page 437, the host's own bytes stay.
TEST(Cp437OfNameTest, Utf8NamesAreSpelledInCodePage437AndOtherBytesStay) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/srv/bbs/ODAX", "/srv/bbs/ODAX"},
      {"/home/J\xC3\xBCrgen/ODAX", "/home/J\x81rgen/ODAX"},          // ü
      {"/srv/\xE2\x95\xAC", "/srv/\xCE"},                            // a box character
      {"/home/\xE6\x97\xA5\xE6\x9C\xAC", "/home/??"},                // none in code page 437
      {"/srv/\xF0\x9F\x98\x80/x", "/srv/?/x"},                       // beyond 16 bits
      {"/srv/DAT\x81", "/srv/DAT\x81"},                              // the host's bytes
      {"/srv/J\xC3\xBCrgen/DAT\x81", "/srv/J\xC3\xBCrgen/DAT\x81"},  // not UTF-8 as a whole
      {"/srv/\xC3", "/srv/\xC3"},                                    // cut short
      {"/srv/\xC0\xAF", "/srv/\xC0\xAF"},                            // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(base::Cp437OfName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace tresk
