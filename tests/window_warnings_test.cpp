// The run's warnings about calls its window hides, from what the archive learnt of the logs.

#include "classic/window_warnings.h"

#include <gtest/gtest.h>

#include <set>

#include "classic/day_window.h"

namespace tresk::classic {
namespace {

ArchivedLog Log(const char* dayFile, const char* first, std::string_view lastIso) {
  return {std::string("C:\\ODAX\\DATA\\") + dayFile, first,
          analysis::DateOfDigits(lastIso.substr(0, 4), lastIso.substr(5, 2), lastIso.substr(8, 2))};
}

std::vector<std::string> Warnings(const std::vector<ArchivedLog>& logs, const char* today,
                                  int16_t days, std::set<std::string> present = {}) {
  return WindowWarnings(
      logs, today, days, ComputeDayWindow(today, days),
      [&](std::string_view name) { return present.count(std::string(name)) > 0; });
}

TEST(WindowWarningsTest, TheWindowHeldAt1JanuaryWhileLastYearsDayFilesHoldTheDaysAskedFor) {
  const std::vector<std::string> hidden = Warnings({}, "01-02-2026", 7, {"netlog25.363"});
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0],
            "DAYS=7 reaches back to 12-26-2025, but the window starts on 1 January: the day files "
            "of the years before hold calls of those days, which this report leaves out; tresk "
            "report --days 7 counts them by their own date");
  // A log of last year whose calls reach the days asked for, wherever it is filed.
  EXPECT_EQ(Warnings({Log("netlog25.340", "12-07-2025", "2025-12-30")}, "01-02-2026", 7).size(),
            1u);
  // Day files before the days asked for, DAYS=0 (this year only) and a window that is not held.
  EXPECT_TRUE(Warnings({}, "01-02-2026", 7, {"netlog25.358", "netlog26.000"}).empty());
  EXPECT_TRUE(Warnings({}, "01-02-2026", 0, {"netlog25.363"}).empty());
  EXPECT_TRUE(Warnings({}, "01-09-2026", 7, {"netlog25.363"}).empty());
  EXPECT_TRUE(Warnings({}, "01-02-2026", -3, {"netlog25.363"}).empty());
}

TEST(WindowWarningsTest, ADayFileFiledBeforeTheWindowWithCallsInsideIt) {
  // Two logs joined into one day file: one line, with the later of their last calls.
  const std::vector<std::string> hidden =
      Warnings({Log("netlog26.343", "12-10-2026", "2026-12-16"),
                Log("netlog26.343", "12-10-2026", "2026-12-18"),
                Log("netlog26.354", "12-21-2026", "2026-12-22")},
               "12-22-2026", 7);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0],
            "C:\\ODAX\\DATA\\netlog26.343 is filed under 12-10-2026, before the window, but holds "
            "calls up to 12-18-2026, which this report leaves out; tresk report --days 7 counts "
            "them by their own date");
  // Held at 1 January: the report mode's days reach 1 January too.
  EXPECT_NE(Warnings({Log("netlog25.360", "12-27-2025", "2026-01-02")}, "01-03-2026", 0)[0].find(
                "tresk report --days 2 counts"),
            std::string::npos);
  // Calls that end before the window, a first call line without a valid date, or a tail that
  // says nothing: no warning.
  EXPECT_TRUE(Warnings({Log("netlog26.343", "12-10-2026", "2026-12-14"),
                        Log("netlog26.060", "02-30-2026", "2026-12-20"),
                        {"C:\\ODAX\\DATA\\netlog26.300", "10-28-2026", std::nullopt}},
                       "12-22-2026", 7)
                  .empty());
}

}  // namespace
}  // namespace tresk::classic
