/*
 * Checks base::DayNumber, which turns a date text and its format into a day count where 1 January
 * 1900 is 1. Hand-picked values and odd inputs pin down its exact results, and a sweep over two
 * centuries compares it with DaysFromCivil, a separate calculation.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tresk {
namespace {

struct DateCase {
  std::string date, format;
  int32_t dayNumber;
};

TEST(DayNumber, WorkedValues) {
  // 1900 has no leap day, so 1 March is 31 + 28 + 1 = 60. For 1 January 1993, 93 years of 365 days
  // plus 23 leap days plus 1 give 33969.
  const DateCase cases[] = {
      {"01-01-1900", "MM-DD-YYYY", 1},     {"03-01-1900", "MM-DD-YYYY", 60},
      {"12-31-1992", "MM-DD-YYYY", 33968}, {"01-01-1993", "MM-DD-YYYY", 33969},
      {"01-07-1993", "MM-DD-YYYY", 33975}, {"930107", "YYMMDD", 33975},
      {"12-31-1993", "MM-DD-YYYY", 34333}, {"01-01-2000", "MM-DD-YYYY", 36525},
      {"03-01-2000", "MM-DD-YYYY", 36585},
  };
  for (const auto& c : cases) EXPECT_EQ(base::DayNumber(c.date, c.format), c.dayNumber) << c.date;
}

TEST(DayNumber, OddInputs) {
  const int32_t jan7 = base::DayNumber("01-07-1993", "MM-DD-YYYY");
  EXPECT_EQ(base::DayNumber("01-07-1993", "DD-MM-YYYY"), 0);
  EXPECT_EQ(base::DayNumber("01-07-1993", "mm-dd-yyyy"), jan7);
  EXPECT_EQ(base::DayNumber("930107", "yymmdd"), jan7);
  EXPECT_EQ(base::DayNumber("01/07/1993", "MM-DD-YYYY"), jan7);
  EXPECT_EQ(base::DayNumber("", "MM-DD-YYYY"), 0);
  EXPECT_EQ(base::DayNumber("xx-xx-xxxx", "MM-DD-YYYY"), 0);
  EXPECT_EQ(base::DayNumber("02-30-1993", "MM-DD-YYYY"),
            base::DayNumber("03-02-1993", "MM-DD-YYYY"));
  EXPECT_EQ(base::DayNumber("13-01-1993", "MM-DD-YYYY"),
            base::DayNumber("01-01-1994", "MM-DD-YYYY"));
  // Month 14 gives 30 January 1993, not 1 February, so months past 12 do not simply roll over.
  EXPECT_EQ(base::DayNumber("14-01-1992", "MM-DD-YYYY"),
            base::DayNumber("01-01-1993", "MM-DD-YYYY") + 29);
  EXPECT_EQ(base::DayNumber("12-31-1899", "MM-DD-YYYY"), 365);
  // The result fits pieces cut at fixed columns: "1-" is month 1, "-1" is day -1 and "93" is 1993,
  // two days before 1 January.
  EXPECT_EQ(base::DayNumber("1-7-1993", "MM-DD-YYYY"), base::DayNumber("12-30-1992", "MM-DD-YYYY"));
}

TEST(DayNumber, ExponentPiecesStayInRange) {
  EXPECT_EQ(base::DayNumber("01-01-9E99", "MM-DD-YYYY"), 1);  // a year beyond 32 bits counts as 0
  EXPECT_EQ(base::DayNumber("01-01-2E9 ", "MM-DD-YYYY"),
            INT32_MAX);  // held at the end of the range
}

// Independent day count: days from 1 January 1900 by the civil-from-days algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // This counts from 1 January 1970; the sweep subtracts its own base to move the start.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

TEST(DayNumber, EveryValidDateOf1900To2099) {
  // The day before 1 January 1900, so that date itself yields 1.
  const int64_t base = DaysFromCivil(1899, 12, 31);
  const unsigned monthLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year = 1900; year <= 2099; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      unsigned days = monthLength[month - 1];
      if (month == 2 && base::IsLeapYear(year)) days = 29;
      for (unsigned day = 1; day <= days; ++day) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u-%02u-%04d", month, day, year);
        ASSERT_EQ(base::DayNumber(text, "MM-DD-YYYY"), DaysFromCivil(year, month, day) - base)
            << text;
      }
    }
  }
}

}  // namespace
}  // namespace tresk
