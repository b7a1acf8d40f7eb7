/*
 * Checks the text and number helpers in base against small sets of inputs and expected results.
 * Where a test walks a table, it streams the input into the check, so a failing row names itself.
 * The tests share no state and can run in any order.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tresk {
namespace {

struct FindCase {
  std::string text, key;
  // Counted from 1; 0 means the key was not found.
  std::size_t position;
};

// An empty key is found at 1, except in an empty text, where nothing is found. In "xxSENDING 5"
// two characters precede the match, hence 3.
TEST(FindText, CaseInsensitivePositionsAndEmptyRules) {
  const FindCase cases[] = {
      {"Send OK", "send ok", 1},
      {"abc", "abcd", 0},
      {"abc", "", 1},
      {"", "", 0},
      {"", "x", 0},
      {"xxSENDING 5", "Sending ", 3},
      {"aab", "ab", 2},
      {"\x82", "\x90", 0},  // the code page's accented letters do not fold
      {"abc{", "ABC[", 0},  // only a-z fold, not the bytes just above 'Z'
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::FindText(c.text, c.key), c.position) << c.text << " / " << c.key;
  }
}

TEST(TextBeforeAfter, CutAtFirstOccurrence) {
  EXPECT_EQ(base::TextAfter("DAYS=14", "days="), "14");
  EXPECT_EQ(base::TextBefore("DAYS=14", "days="), "");
  EXPECT_EQ(base::TextAfter("a=b=c", "="), "b=c");
  EXPECT_EQ(base::TextBefore("a=b=c", "="), "a");
  // Without a match both functions give back the whole text, so the result alone does not say
  // whether the key was there.
  EXPECT_EQ(base::TextAfter("abc", "x"), "abc");
  EXPECT_EQ(base::TextBefore("abc", "x"), "abc");
  EXPECT_EQ(base::TextAfter("abc", "bc"), "");
  EXPECT_EQ(base::TextBefore("abc", ""), "");
  EXPECT_EQ(base::TextAfter("abc", ""), "abc");
  EXPECT_EQ(base::TextAfter("Xy", "x"), "y");  // own case kept
}

// Trailing spaces go first, then at most one backslash; leading spaces and a trailing tab stay.
TEST(TrimPath, BlanksThenOneBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\DATA\\  ", "C:\\DATA"}, {"C:\\", "C:"},         {"\\\\", "\\"}, {"\\", ""}, {"   ", ""},
      {" C:\\X", " C:\\X"},         {"C:\\X\t", "C:\\X\t"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base::TrimPath(in), out) << in;
}

TEST(Trimmed, SpacesAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  C:\\ODAX  ", "C:\\ODAX"}, {"   ", ""}, {"", ""}, {"a  b", "a  b"}, {"\tx ", "\tx"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base::Trimmed(in), out) << in;
}

// A root keeps the backslash that "C:\DATA\" loses, and empty text stays empty.
TEST(DirSpec, BareDriveBecomesRoot) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:", "C:\\"},       {"C:\\", "C:\\"}, {"C:\\ ", "C:\\"}, {"C:\\DATA\\", "C:\\DATA"},
      {"\\DATA", "\\DATA"}, {"", ""},         {"1:", "1:\\"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base::DirSpec(in), out) << in;
}

TEST(IntegerTexts, ShortestDecimal) {
  EXPECT_EQ(base::IntText(0), "0");
  EXPECT_EQ(base::IntText(-5), "-5");
  EXPECT_EQ(base::IntText(-32768), "-32768");
  EXPECT_EQ(base::IntText(32767), "32767");
  EXPECT_EQ(base::LongText(123456), "123456");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(base::LongText(-2147483647 - 1), "-2147483648");
}

TEST(ZeroPad, PadsNeverShortens) {
  EXPECT_EQ(base::ZeroPad(7, 3), "007");
  EXPECT_EQ(base::ZeroPad(123, 3), "123");
  EXPECT_EQ(base::ZeroPad(1234, 3), "1234");
  EXPECT_EQ(base::ZeroPad(7, 0), "7");
  EXPECT_EQ(base::ZeroPad(7, -2), "7");
  // The sign counts toward the width and the zeros go in front of it: two characters and two zeros
  // make four.
  EXPECT_EQ(base::ZeroPad(-5, 4), "00-5");
}

struct NumberCase {
  std::string text;
  double value;
};

// Blanks and line ends inside a number are skipped, so "30\r\n5 more" reads as 305. An exponent
// letter without digits is dropped. After "&" or "&o" the digits are octal (17 is 8 + 7 = 15),
// after "&H" hexadecimal (1f is 16 + 15 = 31).
TEST(NumberValue, ReadsTheLeadingNumber) {
  const NumberCase cases[] = {
      {"14 NETWORKID=1", 14},
      {" 1 2", 12},
      {"30\r\n5 more", 305},
      {"\t-3", -3},
      {"+7", 7},
      {"X", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"-.25x", -0.25},
      {"12.5", 12.5},
      {"1E3", 1000},
      {"1d3", 1000},
      {"2.5D-1", 0.25},
      {"1E", 1},
      {"1E+", 1},
      {"3e 2", 300},
      {"&17", 15},
      {"&o17", 15},
      {"&H1f", 31},
      {"&h", 0},
      {"&8", 0},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"0.1", 0.1},
  };
  for (const auto& c : cases) EXPECT_EQ(base::NumberValue(c.text), c.value) << c.text;
}

TEST(NumberValue, CorrectlyRoundedAndHuge) {
  // Digit-by-digit accumulation is off in the last bit here.
  EXPECT_EQ(base::NumberValue("0.3"), 0.3);
  EXPECT_EQ(base::NumberValue("123456.789"), 123456.789);
  // This is 2^53 + 1, halfway between two doubles; the tie goes to the even one, 2^53.
  EXPECT_EQ(base::NumberValue("9007199254740993"), 9007199254740992.0);
  EXPECT_TRUE(std::isinf(base::NumberValue("1E999")));
  EXPECT_EQ(base::NumberValue("1E-999"), 0.0);
}

// The length includes blanks skipped before the last digit (" 1 2x" gives 4) but not those after
// it ("&17 " gives 3). Length 0 tells "no number" from a number that is zero.
TEST(ReadNumberPrefix, SaysHowFarTheNumberReaches) {
  struct Case {
    std::string text;
    double value;
    std::size_t length;  // characters up to the number's last one
  };
  const Case cases[] = {
      {"14 NETWORKID=1", 14, 2},
      {" 1 2x", 12, 4},
      {"3x", 3, 1},
      {"", 0, 0},
      {"X", 0, 0},
      {"-", 0, 0},
      {"&h", 0, 0},
      {"&H1fz", 31, 4},
      {"&17 ", 15, 3},
      {"1E", 1, 1},
      {"1E+3y", 1000, 4},
      {"1.2.3", 1.2, 3},
      {"  ", 0, 0},
      {"2.5 NETWORKID", 2.5, 3},
  };
  for (const Case& c : cases) {
    const base::NumberPrefix prefix = base::ReadNumberPrefix(c.text);
    EXPECT_EQ(prefix.value, c.value) << c.text;
    EXPECT_EQ(prefix.length, c.length) << c.text;
    EXPECT_EQ(base::NumberValue(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace tresk
