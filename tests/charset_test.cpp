#include "base/charset.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
}  // namespace tresk
