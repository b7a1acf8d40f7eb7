/*
 * Tests how today's date and the DAYS= option in the command tail become the window of days to
 * scan. DayIndex turns the date into a day number from 0, DaysOption reads the option, and
 * ComputeDayWindow counts back from today and stops at 1 January.
 */
#include "classic/day_window.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"

namespace tresk {
namespace {

TEST(DayIndex, ZeroBasedDayOfYear) {
  EXPECT_EQ(classic::DayIndex("01-01-1993"), 0);
  EXPECT_EQ(classic::DayIndex("01-07-1993"), 6);
  // 31 days of January, 28 of February and 19 of March lie before it: 78.
  EXPECT_EQ(classic::DayIndex("03-20-1993"), 78);
  EXPECT_EQ(classic::DayIndex("12-31-1993"), 364);
  EXPECT_EQ(classic::DayIndex("12-31-1996"), 365);
}

TEST(DaysOption, ReadFromTheCommandTail) {
  // Without the option the answer is 7; with the option but no number it is 0. Halves go to the
  // even neighbour, the first DAYS= wins, and it is found even inside a longer word such as
  // NODAYS=.
  const std::pair<std::string, int16_t> cases[] = {
      {"NETWORKID=1", 7},
      {"NETWORKID=1 DAYS=14", 14},
      {"DAYS=14 NETWORKID=1", 14},
      {"days=14 networkid=1", 14},
      {"DAYS=0", 0},
      {"DAYS=", 0},
      {"DAYS=X", 0},
      {"DAYS=2.5", 2},
      {"DAYS=3.5", 4},
      {"DAYS=-3", -3},
      {"NODAYS=5", 5},
      {"DAYS=5 DAYS=9", 5},
      {"DAYS=32767", 32767},
      {"DAYS=-32768", -32768},
  };
  for (const auto& [tail, days] : cases) EXPECT_EQ(classic::DaysOption(tail), days) << tail;
}

TEST(DaysOption, BeyondSixteenBitsIsOverflow) {
  for (const char* tail : {"DAYS=32768", "DAYS=-32769", "DAYS=1E9 NETWORKID=1"}) {
    try {
      classic::DaysOption(tail);
      ADD_FAILURE() << tail;
    } catch (const base::RunError& error) {
      EXPECT_EQ(error.failure(), "Overflow");
      EXPECT_NE(std::string(error.what()).find("DAYS="), std::string::npos) << error.what();
    }
  }
}

struct WindowCase {
  std::string today;
  int16_t days;
  int16_t firstDay, lastDay;
};

TEST(DayWindow, ClampedAtFirstOfJanuary) {
  // Both ends belong to the window, so 7 days back from 78 gives 71 to 78. Zero days means the
  // whole year so far, not today alone.
  const WindowCase cases[] = {
      {"03-20-1993", 7, 71, 78},  // default, non-leap year
      {"03-20-1993", 0, 0, 78},   // DAYS=0, DAYS= and DAYS=X
      {"03-20-1993", 400, 0, 78}, {"01-10-1993", 30, 0, 9},
      {"01-01-1993", 7, 0, 0},    {"03-20-1993", 78, 0, 78},  // days equal to lastDay
      {"03-20-1993", 2, 76, 78},
  };
  for (const auto& c : cases) {
    const classic::DayWindow window = classic::ComputeDayWindow(c.today, c.days);
    EXPECT_EQ(window.firstDay, c.firstDay) << c.today << " " << c.days;
    EXPECT_EQ(window.lastDay, c.lastDay) << c.today << " " << c.days;
    EXPECT_FALSE(window.Empty());
  }
}

TEST(DayWindow, NegativeDaysScanNothing) {
  // 78 - (-3) = 81 lies after the last day, 78, which makes the window empty.
  EXPECT_TRUE(classic::ComputeDayWindow("03-20-1993", -3).Empty());
  // lastDay - days beyond 16 bits must not wrap into a valid window.
  const classic::DayWindow extreme = classic::ComputeDayWindow("12-31-1993", -32768);
  // 364 + 32768 = 33132 would wrap to -32404 in 16 bits, and clamping that to 0 would scan the
  // whole year.
  EXPECT_TRUE(extreme.Empty());
  EXPECT_EQ(extreme.lastDay, 364);
}

}  // namespace
}  // namespace tresk
