// Where a log's text stands in a day file made of whole logs, and what of a day file no log
// holds.

#include "analysis/log_placement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "test_support.h"

namespace tresk::analysis {
namespace {

// Each test has its own directory. File writes there and hands back the path with the name; the
// case loop calls it again and again with the same two names, so each case replaces the files of
// the one before.
class LogPlacementTest : public ::testing::Test {
 protected:
  NamedFile File(const std::string& name, const std::string& bytes) {
    testing::WriteFile(dir_ / name, bytes);
    return {dir_ / name, names_.emplace_back(name)};
  }
  testing::TempDir dir_;
  // A deque, because growing at its end leaves the earlier strings where they are. In a vector a
  // reallocation would leave the names already handed out dangling.
  std::deque<std::string> names_;  // what the files' names point into
};

// The number after the tag sets each call apart, so texts with different one-digit tags share no
// call line. A call numbered 0 to 9 takes 82 bytes, a line of 39 and one of 43, so Calls("1", 3)
// is 246 bytes long.
std::string Calls(const std::string& tag, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "10:00*12-20-2026 Network Transfer @" + tag + std::to_string(i) + "\r\n";
    text += "10:00  Send OK Receive OK Connect Time 30\r\n";
  }
  return text;
}

TEST_F(LogPlacementTest, ALogStandsInADayFileFromALineStartWholeOrUpToItsEnd) {
  const std::string a = Calls("1", 3);
  const std::string b = Calls("2", 2);
  const std::string big = Calls("3", 4000);  // runs over several read blocks
  struct Case {
    const char* what;
    std::string day;
    std::string log;
    std::optional<LogPlacement> expected;
  };
  // Ranges are byte offsets in the day file with the end exclusive; false means the log has text
  // beyond what the day file holds. After the "10:00  Remote" line, 15 bytes with its end, a takes
  // 246 more, so b starts at 261. The rewritten case changes byte 40, the second byte of the
  // second line: a matching first line is not enough.
  const Case cases[] = {
      {"the same bytes", a, a, LogPlacement{{0, a.size()}, true}},
      {"first of two joined", a + b, a, LogPlacement{{0, a.size()}, true}},
      {"second of two joined", a + b, b, LogPlacement{{a.size(), a.size() + b.size()}, true}},
      {"grown since it was joined last", a + b, b + a,
       LogPlacement{{a.size(), a.size() + b.size()}, false}},
      {"grown since it was copied", a, a + b, LogPlacement{{0, a.size()}, false}},
      {"after a large log", big + b, b, LogPlacement{{big.size(), big.size() + b.size()}, true}},
      {"a large log grown", b + big, big + a,
       LogPlacement{{b.size(), b.size() + big.size()}, false}},
      {"joined after a line without its end",
       "10:00  Remote\r\n" + a.substr(0, a.size() - 2) + "\r\n" + b, b,
       LogPlacement{{a.size() + 15, a.size() + 15 + b.size()}, true}},
      {"cut at the end-of-text mark", a + "\x1a" + b, a + "\x1a" + "junk",
       LogPlacement{{0, a.size()}, true}},
      {"not in it", a, b, std::nullopt},
      {"rewritten since", a, a.substr(0, 40) + "X" + a.substr(41), std::nullopt},
      {"inside a line, not at its start", "10:00 " + a, a, std::nullopt},
      {"behind an end-of-text mark", a + "\x1a" + b, b, std::nullopt},
      {"an empty log", a, "", std::nullopt},
      {"an empty day file", "", a, std::nullopt},
  };
  for (const Case& c : cases) {
    const NamedFile day = File("netlog26.353", c.day);
    const NamedFile log = File("NETWORK.LOG", c.log);
    const std::optional<LogPlacement> placement = FindLogInDayFile(day, log);
    ASSERT_EQ(placement.has_value(), c.expected.has_value()) << c.what;
    if (!placement) continue;
    EXPECT_EQ(placement->inDayFile, c.expected->inDayFile) << c.what;
    EXPECT_EQ(placement->whole, c.expected->whole) << c.what;
  }
}

TEST_F(LogPlacementTest, CallsOfALogThatIsGoneAreTheOnesNoLogHolds) {
  const std::string gone = Calls("9", 2);
  const std::string a = Calls("1", 3);
  const std::string b = Calls("2", 2);
  const NamedFile day = File("netlog26.353", gone + a + b);
  const NamedFile logA = File("NETLOG.1", a);
  const NamedFile logB = File("NETWORK.LOG", b + Calls("4", 1));
  // The two lost calls come back as one range, bytes 0 to 164. logB has one call more than the day
  // file and still covers b.
  EXPECT_EQ(CallsNoLogHolds(day, {logA, logB}), (std::vector<ByteRange>{{0, gone.size()}}));
  // Once all are there, or where only lines without a call lie between them, nothing.
  const NamedFile logGone = File("NETLOG.2", gone);
  EXPECT_TRUE(CallsNoLogHolds(day, {logGone, logA, logB}).empty());
  const NamedFile joined = File("netlog26.354", a + "10:00  Remote hangs up\r\n" + b);
  EXPECT_TRUE(CallsNoLogHolds(joined, {logA, logB}).empty());
  // Two logs alike are two places, not one twice.
  const NamedFile twice = File("netlog26.356", a + a + b);
  const NamedFile logA2 = File("NETLOG.2", a);
  EXPECT_TRUE(CallsNoLogHolds(twice, {logA, logA2, logB}).empty());
  // A single log accounts for the first of two equal stretches only, so bytes 246 to 492 are
  // reported.
  EXPECT_EQ(CallsNoLogHolds(twice, {logA, logB}),
            (std::vector<ByteRange>{{a.size(), 2 * a.size()}}));
  // A log in the middle that is gone.
  const NamedFile middle = File("netlog26.355", a + gone + b);
  EXPECT_EQ(CallsNoLogHolds(middle, {logA, logB}),
            (std::vector<ByteRange>{{a.size(), a.size() + gone.size()}}));
}

}  // namespace
}  // namespace tresk::analysis
