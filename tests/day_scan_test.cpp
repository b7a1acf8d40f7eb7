/*
 * Tests the scan that reads a window of day files into the node table, along with the progress
 * texts and file names it builds on. The scan tests write small netlog files into a temporary tree
 * mapped as drive C:, run ScanDayFiles over a window and look at the rows of NodeTable, the texts
 * handed to the screen renderer and the trace file. A scan replaces the table, while the printed
 * texts pile up over all scans of one test. Days count from 0, so the extension .006 belongs to 7
 * January.
 */
#include "analysis/day_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/node_table.h"
#include "classic/scan_day_files.h"
#include "classic/scan_progress.h"
#include "dos_file_calls.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "test_support.h"

namespace tresk {
namespace {

// The expected numbers are the share of the window that lies before day d: (d - first) / (last -
// first + 1) * 100. In the window 0 to 7, day 3 gives 3 / 8 = 37.5, shown as 38. Both ends count
// as days, so the window 5 to 5 divides 0 by 1 and not by 0.
TEST(ProgressTest, ValuesOverTheWindow) {
  struct Case {
    int32_t first;
    int32_t last;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {5, 5, {0}},
      {0, 7, {0, 13, 25, 38, 50, 63, 75, 88}},
      {-3, 4, {0, 13, 25, 38, 50, 63, 75, 88}},  // a window reaching into the old year
  };
  for (const Case& c : cases) {
    std::vector<int> shown;
    for (int32_t d = c.first; d <= c.last; ++d) {
      // The number is right-aligned in the three places before the percent sign, offsets 12 to 14;
      // stoi skips the blanks in front of it.
      const std::string text = classic::ProgressText(classic::ProgressValue(d, c.first, c.last));
      shown.push_back(std::stoi(text.substr(12, 3)));
    }
    EXPECT_EQ(shown, c.shown) << c.first << ".." << c.last;
  }
}

TEST(ProgressTest, AYearRisesFromZeroAndNeverReachesAHundred) {
  // Below zero, so that the strict comparison in the loop also holds for day 0, whose value is 0.
  double previous = -1.0;
  for (int32_t d = 0; d <= 364; ++d) {
    const double p = classic::ProgressValue(d, 0, 364);
    EXPECT_GT(p, previous);
    EXPECT_GE(p, 0.0);
    // Day 364 is 364 parts of 365, so the value itself stays under 100; the rounding in the text
    // is what shows 100.
    EXPECT_LT(p, 100.0);
    previous = p;
  }
  EXPECT_EQ(classic::ProgressText(classic::ProgressValue(364, 0, 364)),
            "Progress    100%");  // 99.73, shown rounded
  EXPECT_EQ(classic::ProgressText(classic::ProgressValue(363, 0, 364)),
            "Progress     99%");  // 99.45
}

TEST(ProgressTest, Text) {
  EXPECT_EQ(classic::ProgressText(0.0), "Progress      0%");
  // Halves go up. This is the telling case, since rounding to the even neighbour would give 12,
  // whereas 37.5 below gives 38 either way.
  EXPECT_EQ(classic::ProgressText(12.5), "Progress     13%");
  EXPECT_EQ(classic::ProgressText(37.5), "Progress     38%");
  EXPECT_EQ(classic::ProgressText(12.49), "Progress     12%");
  EXPECT_EQ(classic::ProgressText(87.5), "Progress     88%");
}

TEST(DayFileNameTest, NameInTheDataDirectory) {
  // The directory is a field of 40 characters filled up with blanks: 12 and 28 here, 7 and 33 in
  // the last case. The blanks have to go before the name is joined on, and a backslash is added
  // only where the directory does not end in one.
  const std::string bbs = "C:\\BBS\\DATA\\" + std::string(28, ' ');
  EXPECT_EQ(analysis::DayFileName(bbs, "93", 6), "C:\\BBS\\DATA\\netlog93.006");
  EXPECT_EQ(analysis::DayFileName(bbs, "93", 364), "C:\\BBS\\DATA\\netlog93.364");
  EXPECT_EQ(analysis::DayFileName(bbs, "93", 0), "C:\\BBS\\DATA\\netlog93.000");
  EXPECT_EQ(analysis::DayFileName("C:\\DATA" + std::string(33, ' '), "00", 45),
            "C:\\DATA\\netlog00.045");
}

// Keeps what the screen was given to print.
class PrintLog : public platform::ScreenRenderer {
 public:
  // Holds just the pointer, so the vector must outlive this renderer.
  explicit PrintLog(std::vector<std::string>* printed) : printed_(printed) {}
  void Changed(const platform::Screen&) override {}
  void Printed(const platform::Screen&, std::string_view text, bool lineEnd) override {
    // The mark makes a print that ends its line differ from one that stays on it; the scan's
    // expected texts carry no mark.
    printed_->push_back(std::string(text) + (lineEnd ? "<end>" : ""));
  }
  void Finish(const platform::Screen&) override {}

 private:
  std::vector<std::string>* printed_;
};

// A host tree with its data directory on drive C:, the open trace on number 9, a clock on
// 7 January 1993 and the screen's output kept.
class DayScanTest : public ::testing::Test, public testing::DosFileCalls {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "DATA");
    MapDrive('C', dir_.path());
    // Plain Output, so the traced text reaches TRACE.LOG when this handle is closed and not
    // before.
    host_.trace().file =
        files().Open("C:\\TRACE.LOG", {platform::OpenMode::Output, platform::Access::Write}, 9);
  }
  void DayFile(const std::string& name, const std::string& bytes) {
    // Written past the DOS layer, so it takes none of the layer's file numbers.
    testing::WriteFile(dir_ / "DATA" / name, bytes);
  }
  // Has to close the trace before reading it, so call it after the scans whose trace is wanted.
  std::string Trace() {
    host_.trace().file.Close();
    return testing::ReadFile(dir_ / "TRACE.LOG");
  }

  testing::TempDir dir_;
  // The scan of the window on today, into the table.
  void Scan(int16_t firstDay, int16_t lastDay) {
    NodeTable = classic::ScanDayFiles(host_, dataDir_, classic::DayWindow{firstDay, lastDay},
                                      today_, progress_);
  }
  std::size_t nodeCount() const { return NodeTable.nodeCount(); }

  std::string dataDir_ = "C:\\DATA" + std::string(33, ' ');
  std::string today_ = "01-07-1993";
  // Rows are read from index 1, in the order in which the nodes first turn up.
  analysis::NodeTableRows NodeTable;
  classic::ScreenProgress progress_;
  std::vector<std::string> printed_;
  // Declared after printed_, whose address it takes, so the list is there first and goes last.
  testing::ScopedRenderer renderer_{std::make_unique<PrintLog>(&printed_)};
  // Built last and destroyed first. The file layer it works on belongs to the DosFileCalls base,
  // which is complete before any member, and its trace handle goes while dir_ still exists.
  session::HostSession host_{files()};
};

// One call: start line, detail lines; CR LF line ends.
std::string Call(const std::string& date, int node, int seconds) {
  // The star after the time marks the start of a call and the number after @ gives the node. The
  // chatter line adds nothing to the table.
  return "10:00*" + date + " Connect to " + std::to_string(node) + "@" + std::to_string(node) +
         "\r\n" + "10:00 modem chatter\r\n" + "10:01 Connect Time " + std::to_string(seconds) +
         "\r\n" + "10:01 Send OK Receive OK\r\n";
}

TEST_F(DayScanTest, DefaultWindowWithoutDayFiles) {
  Scan(0, 7);
  EXPECT_EQ(nodeCount(), 0u);
  // One text for each of the eight days, although no file is there: progress follows the days of
  // the window and not the files found.
  EXPECT_EQ(printed_,
            (std::vector<std::string>{"Progress      0%", "Progress     13%", "Progress     25%",
                                      "Progress     38%", "Progress     50%", "Progress     63%",
                                      "Progress     75%", "Progress     88%"}));
  // Each print starts again at the left edge of row 10. The text is 16 characters long, so the
  // cursor rests in column 17 after the last one.
  EXPECT_EQ(platform::TheScreen().Row(10).substr(0, 17), "Progress     88% ");
  EXPECT_EQ(platform::TheScreen().CursorColumn(), 17);
}

TEST_F(DayScanTest, ReadsTheDayFilesOfTheWindowInDayOrder) {
  DayFile("netlog93.000", Call("01-01-1993", 300, 10) + Call("01-01-1993", 12, 20));
  DayFile("NETLOG93.006", Call("01-07-1993", 300, 30));
  DayFile("netlog93.003", "");                          // empty: absent, and removed
  DayFile("netlog92.005", Call("01-06-1992", 45, 40));  // last year's: never read
  DayFile("netlog93.008", Call("01-08-1993", 46, 40));  // outside the window
  Scan(0, 7);
  ASSERT_EQ(nodeCount(), 2u);
  // Node 300 is met first, on day 0, and so gets row 1 ahead of node 12; the rows are not sorted
  // by number. Its calls from both files add up: 10 + 30 = 40 seconds.
  EXPECT_EQ(NodeTable[1].node, 300);
  EXPECT_EQ(NodeTable[1].calls, 2);
  EXPECT_EQ(NodeTable[1].connectSeconds, 40);
  // 1 January to 7 January with both ends counted, though the node called on just two of these
  // days.
  EXPECT_EQ(NodeTable[1].daysCovered, 7);
  EXPECT_EQ(NodeTable[1].lastCall, "01-07-1993");
  EXPECT_EQ(NodeTable[2].node, 12);
  EXPECT_EQ(NodeTable[2].failures, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "DATA" / "netlog93.003"));  // empty: kept
  EXPECT_TRUE(std::filesystem::exists(dir_ / "DATA" / "netlog92.005"));
  EXPECT_EQ(printed_.size(), 8u);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("File=C:\\DATA\\netlog93.000\r\n    Mode=INPUT\r\n    Access=READ\r\n"
                       "    Number=2\r\n    Length=0\r\n"),
            std::string::npos);
  EXPECT_LT(trace.find("netlog93.000"), trace.find("netlog93.006"));
  EXPECT_FALSE(IsFileOpen(2));
}

TEST_F(DayScanTest, ASecondScanStartsFromAnEmptyTable) {
  DayFile("netlog93.006", Call("01-07-1993", 5, 30));
  Scan(6, 6);
  Scan(6, 6);
  ASSERT_EQ(nodeCount(), 1u);
  // A table carried over from the first scan would show 2 calls here.
  EXPECT_EQ(NodeTable[1].calls, 1);
  Scan(7, 6);  // no day at all
  EXPECT_EQ(nodeCount(), 0u);
  // One text from each of the two one-day scans; the window 7 to 6 holds no day and prints
  // nothing.
  EXPECT_EQ(printed_.size(), 2u);
}

TEST_F(DayScanTest, TheYearIsTodays) {
  // The file name takes the last two digits of the year, so 2000 looks for netlog00.
  today_ = "01-07-2000";
  DayFile("netlog00.006", Call("01-07-2000", 5, 30));
  Scan(6, 6);
  EXPECT_EQ(nodeCount(), 1u);
}

// Line ends and file ends of the file layer, as the scan sees them.
TEST_F(DayScanTest, LineEndsAndFileEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    int64_t connectTime;  // of node 7; -1: no node
  };
  // The Ctrl-Z ends its own literal because the digits after it would otherwise be taken into the
  // hex escape. The NUL case gives a length because a string built from a bare literal stops at
  // the NUL. Its result is 0 and not -1: the call is kept, but the NUL ends the number before the
  // 30 is reached.
  const Case cases[] = {
      {"CR LF", "10:00*01-07-1993 Connect @7\r\n10:01 Connect Time 30\r\n", 30},
      {"LF only", "10:00*01-07-1993 Connect @7\n10:01 Connect Time 30\n", 30},
      {"CR only", "10:00*01-07-1993 Connect @7\r10:01 Connect Time 30\r", 30},
      {"no line end at the end", "10:00*01-07-1993 Connect @7\r\n10:01 Connect Time 30", 30},
      {"Ctrl-Z ends the text",
       "10:00*01-07-1993 Connect @7\r\n10:01 Connect Time 30\r\n\x1a"
       "10:01 Connect Time 99\r\n",
       30},
      {"number continued on the next retained line",
       "10:00*01-07-1993 Connect @7\r\n10:01 Connect Time 3\r\n10:01 0 Remote\r\n", 30},
      {"emptied line between ends the number",
       "10:00*01-07-1993 Connect @7\r\n10:01 Connect Time 3\r\n10:01 chatter\r\n"
       "10:01 0 Remote\r\n",
       30},  // the emptied line still adds its CR LF, and CR LF never ends a number
      {"NUL is an ordinary character",
       std::string("10:00*01-07-1993 Connect @7\r\n10:01 Connect Time \0 30\r\n", 53), 0},
      {"file ending inside a call without @", "10:00*01-07-1993 Connect\r\n10:01 Remote\r\n", -1},
  };
  for (const Case& c : cases) {
    DayFile("netlog93.006", c.bytes);
    // Every case rewrites the same day file; this works because a scan starts from an empty table.
    Scan(6, 6);
    if (c.connectTime < 0) {
      EXPECT_EQ(nodeCount(), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(nodeCount(), 1u) << c.name;
    EXPECT_EQ(NodeTable[1].node, 7) << c.name;
    // In the continued cases the digits 3 and 0 join to 30 across the line end, and the time 10:01
    // in front of the second line takes no part in the number.
    EXPECT_EQ(NodeTable[1].connectSeconds, c.connectTime) << c.name;
  }
}

TEST_F(DayScanTest, RecordsNeverSpanTwoDayFiles) {
  // Day 5 ends inside a call; day 6 begins with lines before its first call start.
  DayFile("netlog93.005", "10:00*01-06-1993 Connect @7\r\n10:01 Connect Time 30\r\n");
  DayFile("netlog93.006",
          "10:00 Connect Time 50\r\n10:00*01-07-1993 Connect @8\r\n10:01 Connect Time 5\r\n");
  Scan(5, 6);
  ASSERT_EQ(nodeCount(), 2u);
  // Node 7's call counts although its file ends before another call starts. The 50 seconds at the
  // top of day 6 stand before any start there and must reach neither node.
  EXPECT_EQ(NodeTable[1].connectSeconds, 30);
  EXPECT_EQ(NodeTable[2].connectSeconds, 5);
}

TEST_F(DayScanTest, AMissingDataDirectoryStopsTheScan) {
  dataDir_ = "C:\\NODATA" + std::string(31, ' ');
  // A missing day file is passed over, but a missing directory ends the scan with an error.
  EXPECT_EQ(testing::FailureOf([&] { Scan(0, 0); }), "Path not found");
}

}  // namespace
}  // namespace tresk
