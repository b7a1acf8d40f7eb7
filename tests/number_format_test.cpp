#include "classic_report/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/run_error.h"

namespace tresk {
namespace {

struct FractionCase {
  std::string pattern;
  double value;
  std::string expected;
};

TEST(NumberFormat, FractionsInFields) {
  const FractionCase cases[] = {
      // Digits, leading "0", trailing decimals.
      {"#####.#", 0.428571, "    0.4"},
      {"#####.#", 10, "   10.0"},
      {"#####.#", 0.0, "    0.0"},
      {"#####.#", 21.428571, "   21.4"},
      {"#####.#", 1234.56, " 1234.6"},
      {"####.#%", 100.0, " 100.0%"},
      {"####.#%", 0.0, "   0.0%"},
      {"####.#%", 33.3333, "  33.3%"},
      // Halves go away from zero on the decimal digits, not on the binary value.
      {"#####.#", 0.15, "    0.2"},
      {"#####.#", 0.25, "    0.3"},
      {"#####.#", 0.05, "    0.1"},
      {"#####.#", 0.35, "    0.4"},
      {"#####.#", 1.45, "    1.5"},
      {"#####.#", 2.449, "    2.4"},
      {"#####.#", -0.15, "   -0.2"},
      {"#####.#", 0.95, "    1.0"},
      {"#####.#", 9.96, "   10.0"},
      // Negative values: the minus takes an integer position.
      {"#####.#", -3.0, "   -3.0"},
      {"#####.#", -0.04, "   -0.0"},
      {"#####.#", -0.0, "    0.0"},
      {"#####.#", -9999.94, "-9999.9"},
      // Full width, then the "%" form that widens the line by e + 1.
      {"#####.#", 99999.94, "99999.9"},
      {"#####.#", 99999.95, "%100000.0"},
      {"#####.#", -10000.0, "%-10000.0"},
      {"#####.#", 123456.7, "%123456.7"},
      {"#####.#", 999999999.9, "%999999999.9"},
      {"####.#%", 12345.0, "%12345.0%"},
      // Five or more positions too wide: the exponent form.
      {"#####.#", 1234567890.0, "% 1234.6D+06"},
      {"#####.#", -123456789.0, "%-1234.6D+05"},
      // Rounding to the field's decimals adds an integer digit: 9 digits become 10.
      {"#####.#", 999999999.96, "% 1000.0D+06"},
      {"#####.#", 9999960000.0, "% 1000.0D+07"},  // mantissa 9999.96 carries into a new digit
      {"#####.#", 9999940000.0, "% 9999.9D+06"},
      {"#####.#", 1e300, "% 1000.0D+297"},
      {"#####.#", -1.7976931348623157e308, "%-1797.7D+305"},
      {"#######", 1e12, "% 100000D+07"},
      // Tiny magnitudes round to zero; a negative one keeps its sign.
      {"#####.#", 1e-300, "    0.0"},
      {"#####.#", -1e-300, "   -0.0"},
      {"#####.#", 4.9406564584124654e-324, "    0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classic_report::FillTemplate(c.pattern, {c.value}), c.expected)
        << c.pattern << " " << c.value;
  }
}

TEST(NumberFormat, SixteenDigitsDecideTheHalf) {
  // The double just below 0.05 reads 0.04999999999999999584: its 16 significant digits round up
  // to 5.000000000000000e-02, so it prints as 0.1. One step further down the 16 digits stay
  // 4.999999999999999e-02 and it prints as 0.0.
  const double belowHalf = std::nextafter(0.05, 0.0);
  EXPECT_EQ(classic_report::FillTemplate("#####.#", {belowHalf}), "    0.1");
  EXPECT_EQ(classic_report::FillTemplate("#####.#", {std::nextafter(belowHalf, 0.0)}), "    0.0");
  // Sixteen digits short of the half stay below it.
  EXPECT_EQ(classic_report::FillTemplate("####", {0.4999999999999999}), "   0");
  EXPECT_EQ(classic_report::FillTemplate("####", {0.5}), "   1");
}

TEST(NumberFormat, OrdinaryFiguresAsByDigitStrings) {
  // The short way for ordinary figures against the general one: any double (NaN, infinities,
  // subnormals), magnitudes from 1e-20 to 1e22, and the decimal halves with their neighbours.
  const classic_report::NumericField fields[] = {{5, 1, true},  {4, 1, true},  {4, 0, false},
                                                 {7, 0, false}, {1, 0, false}, {3, 2, true},
                                                 {2, 3, true},  {1, 18, true}};
  std::vector<double> values;
  std::mt19937_64 random(1993);
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<double>(random()));
  std::uniform_real_distribution<double> power(-20.0, 22.0);
  for (int i = 0; i < 40000; ++i) {
    const double value = std::pow(10.0, power(random));
    values.push_back(i % 2 == 0 ? value : -value);
  }
  for (int k = 0; k < 20000; ++k) {
    for (const double half : {(2.0 * k + 1) / 20.0, (2.0 * k + 1) / 2000.0, k * 1e15 + 0.5}) {
      values.push_back(half);
      values.push_back(std::nextafter(half, 0.0));
      values.push_back(std::nextafter(half, 1e300));
    }
  }
  for (const classic_report::NumericField& field : fields) {
    for (const double value : values) {
      ASSERT_EQ(classic_report::FormatFraction(value, field),
                classic_report::FormatFractionByDigitStrings(value, field))
          << value << " in " << field.integerPositions << "." << field.decimals;
    }
  }
}

TEST(NumberFormat, IntegersAreExact) {
  struct WholeCase {
    std::string pattern;
    int64_t value;
    std::string expected;
  };
  const WholeCase cases[] = {
      {"####", 12, "  12"},
      {"####", 9999, "9999"},
      {"####", 1, "   1"},
      {"####", 0, "   0"},
      {"#######", 4096, "   4096"},
      {"#######", 9999999, "9999999"},
      {"#######", 10000000, "%10000000"},
      {"#######", -999999, "-999999"},
      {"#######", 2147483647, "%2147483647"},
      {"#######", -2147483648LL, "%-2147483648"},
      // 64-bit values keep all their digits, beyond the 16 of a double.
      {"#######", 123456789012345678LL, "% 123457D+12"},
      {"#######", std::numeric_limits<int64_t>::min(), "%-922337D+13"},
      {"#####.#", 10, "   10.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classic_report::FillTemplate(c.pattern, {c.value}), c.expected)
        << c.pattern << " " << c.value;
  }
}

TEST(NumberFormat, MissingFiguresKeepTheColumns) {
  EXPECT_EQ(classic_report::FillTemplate("#####.#", {classic_report::TemplateValue()}), "      -");
  EXPECT_EQ(classic_report::FillTemplate("####.#%", {std::optional<double>()}), "     -%");
  EXPECT_EQ(classic_report::FillTemplate("####.#%", {std::optional<double>(25.0)}), "  25.0%");
  // Values without digits never print letters.
  const double noDigits[] = {std::nan(""), INFINITY, -INFINITY};
  for (double value : noDigits) {
    EXPECT_EQ(classic_report::FillTemplate("#####.#", {value}), "      -") << value;
  }
}

TEST(NumberFormat, TextFields) {
  EXPECT_EQ(classic_report::FillTemplate("|\\        \\|", {"01-05-1993"}), "|01-05-1993|");
  EXPECT_EQ(classic_report::FillTemplate("|\\        \\|", {"1-5-93"}), "|1-5-93    |");
  EXPECT_EQ(classic_report::FillTemplate("|\\        \\|", {"01-05-1993xyz"}), "|01-05-1993|");
  EXPECT_EQ(classic_report::FillTemplate("|\\        \\|", {""}), "|          |");
  EXPECT_EQ(classic_report::FillTemplate("\\\\", {"abc"}), "ab");
}

TEST(NumberFormat, TemplateFilling) {
  // Literals around and between fields, the "%" after a field kept also when the number is wide.
  EXPECT_EQ(classic_report::FillTemplate("[####|####.#%]", {int32_t{7}, 12345.0}),
            "[   7|%12345.0%]");
  // After the last value: literals up to the next field only.
  EXPECT_EQ(classic_report::FillTemplate("a###b###c", {int32_t{1}}), "a  1b");
  EXPECT_EQ(classic_report::FillTemplate("a###b", {}), "a");
  // A point without "#" after it is a literal.
  EXPECT_EQ(classic_report::FillTemplate("##.x", {int32_t{5}}), " 5.x");
  // A lone backslash is a literal.
  EXPECT_EQ(classic_report::FillTemplate("a\\ b", {}), "a\\ b");
  EXPECT_THROW(classic_report::FillTemplate("####", {"text"}), base::RunError);
  EXPECT_THROW(classic_report::FillTemplate("\\  \\", {1.0}), base::RunError);
}

}  // namespace
}  // namespace tresk
