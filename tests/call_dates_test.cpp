// The date of a call-start record: each record's own, read in turn as a file's records are.

#include "analysis/call_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tresk::analysis {
namespace {

TEST(CallStartDate, EachRecordInTurnGivesItsOwnDate) {
  using std::chrono::day;
  using std::chrono::month;
  using std::chrono::year;
  struct Case {
    std::string record;
    std::optional<Date> date;
  };
  // Dates a day at a time, one that differs from the one before in its last digit only, dates
  // that do not exist between two that do, and lines that start no call.
  const Case cases[] = {
      {"*12-31-2026 Network Transfer @12", Date{year(2026), month(12), day(31)}},
      {"*12-31-2026 Network Transfer @45", Date{year(2026), month(12), day(31)}},
      {"*12-31-2027 Network Transfer @12", Date{year(2027), month(12), day(31)}},
      {"*02-29-2027 Network Transfer @12", std::nullopt},
      {"*12-31-2027", Date{year(2027), month(12), day(31)}},
      {"*12-3l-2027 Network Transfer @12", std::nullopt},
      {" 12-31-2027 Network Transfer @12", std::nullopt},
      {"*12-31-202", std::nullopt},
      {"*02-29-2028 Network Transfer @12", Date{year(2028), month(2), day(29)}},
      {"*12-31-2026 Network Transfer @12", Date{year(2026), month(12), day(31)}},
  };
  for (const Case& c : cases) EXPECT_EQ(CallStartDate(c.record), c.date) << c.record;
}

}  // namespace
}  // namespace tresk::analysis
