#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/run_options.h"

namespace tresk {
namespace {

using Warnings = std::vector<std::string>;

TEST(CommandLineWarningsTest, OptionsInAnyCaseAndPlaceWarnNothing) {
  for (const char* tail : {"NETWORKID=1", "NETWORKID=1 DAYS=14", "days=3 networkid=", "NETWORKID=x",
                           "NETWORKID=1 NODAYS=5", "NETWORKID=1 DAYS= 30", "NETWORKID=1 DAYS=-3",
                           "NETWORKID=1 DAYS=2.5", "", "NETWORKID=1DAYS=3"}) {
    EXPECT_EQ(classic::ReadRunOptions(tail).warnings, Warnings{}) << tail;
  }
}

TEST(CommandLineWarningsTest, OtherWordsAreNamedInTheirOrder) {
  EXPECT_EQ(classic::ReadRunOptions("NETWORKID=1 DYAS=30 --help").warnings,
            (Warnings{"DYAS=30 is ignored: a run takes only NETWORKID=n and DAYS=n",
                      "--help is ignored: a run takes only NETWORKID=n and DAYS=n"}));
  EXPECT_EQ(classic::ReadRunOptions("NETWROKID=1").warnings,
            Warnings{"NETWROKID=1 is ignored: a run takes only NETWORKID=n and DAYS=n"});
  EXPECT_EQ(classic::ReadRunOptions("DAYS=3 NETWORKID=1 days=5").warnings,
            Warnings{"days=5 is ignored: only the first DAYS= counts"});
}

TEST(CommandLineWarningsTest, DaysSaysWhatWasUsed) {
  struct Case {
    const char* tail;
    Warnings expected;
  };
  const Case cases[] = {
      {"NETWORKID=1 DAYS=",
       {"DAYS= is not followed by a number; DAYS=0 is used, so the scan starts on 1 January"}},
      {"DAYS=abc NETWORKID=1",
       {"DAYS= is not followed by a number in DAYS=abc; DAYS=0 is used, so the scan starts on 1 "
        "January"}},
      {"NETWORKID=1 DAYS=3x",
       {"DAYS=3x: \"x\" after the number is not part of it; DAYS=3 is used"}},
      {"NETWORKID=1 DAYS=3.5.2",
       {"DAYS=3.5.2: \".2\" after the number is not part of it; DAYS=4 is used"}},
      // Blanks inside a number are skipped: the next word is part of it.
      {"NETWORKID=1 DAYS=1 4",
       {"DAYS=1 4: the blanks inside the number are skipped; DAYS=14 is used"}},
      {"NETWORKID=1 DAYS= 1 4x",
       {"DAYS= 1 4x: \"x\" after the number is not part of it; DAYS=14 is used"}},
      // A value out of range stops the run on its own message: no warning before it.
      {"NETWORKID=1 DAYS=99999x", {}},
      // A word after DAYS= with no number is a word of its own.
      {"NETWORKID=1 DAYS= x",
       {"DAYS= is not followed by a number; DAYS=0 is used, so the scan starts on 1 January",
        "x is ignored: a run takes only NETWORKID=n and DAYS=n"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classic::ReadRunOptions(c.tail).warnings, c.expected) << c.tail;
}

// The tail read once: what the run takes from it, a DAYS= out of range kept to be raised when
// the window is made.
TEST(RunOptionsTest, NetworkIdAndDaysReadOnce) {
  struct Case {
    const char* tail;
    bool networkIdGiven;
    int16_t days;
  };
  const Case cases[] = {
      {"NETWORKID=1", true, 7},
      {"days=14 networkid=", true, 14},
      {"DAYS=3", false, 3},
      {"NETWORKID=1 DAYS=-32768", true, -32768},
  };
  for (const Case& c : cases) {
    const classic::RunOptions options = classic::ReadRunOptions(c.tail);
    EXPECT_EQ(options.networkIdGiven, c.networkIdGiven) << c.tail;
    EXPECT_EQ(options.Days(), c.days) << c.tail;
  }
  const classic::RunOptions overflow = classic::ReadRunOptions("NETWORKID=1 DAYS=40000");
  EXPECT_TRUE(overflow.warnings.empty());
  try {
    overflow.Days();
    ADD_FAILURE() << "DAYS=40000 was read";
  } catch (const base::RunError& error) {
    EXPECT_EQ(error.failure(), "Overflow");
    EXPECT_NE(std::string(error.what()).find("DAYS=40000"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tresk
