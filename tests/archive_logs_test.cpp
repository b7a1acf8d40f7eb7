/*
 * Checks the names two lookups give: one turns a log's number into a file name, the other turns
 * the date in a call line into one.
 */
#include "classic/archive_logs.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

TEST(LogName, NetworkLogThenNumberedLogs) {
  EXPECT_EQ(analysis::LogName(0), "network.log");
  EXPECT_EQ(analysis::LogName(1), "netlog.1");
  EXPECT_EQ(analysis::LogName(3), "netlog.3");
}

// The extension is the day of the year counted from zero: 01-07 gives 006, and 02-30, though no
// real date, gives 31 + 30 - 1 = 060.
TEST(DayFileOfCallLine, NamedAfterTheDayOfTheFirstCall) {
  const std::pair<std::string, std::string> cases[] = {
      {"12:00*01-07-1993 Connect", "netlog93.006"}, {"12:00*01-01-1993 Connect", "netlog93.000"},
      {"12:00*12-31-1993 Connect", "netlog93.364"}, {"12:00*12-31-1996 Connect", "netlog96.365"},
      {"xxxxx*02-30-1993", "netlog93.060"},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(analysis::DayFileOfCallLine(line), name) << line;
}

TEST(DayFileOfCallLine, YearCharactersNeverLeaveTheDataDirectory) {
  for (const char* line : {"12:00*01-07-19\\.", "12:00*01-07-19/x", "12:00*01-07-19:1",
                           "12:00*01-07-19 1", "12:00*01-07-19\"1"}) {
    EXPECT_EQ(analysis::DayFileOfCallLine(line), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace tresk
