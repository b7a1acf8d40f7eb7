/*
 * Checks the classic report from its arithmetic up to the bytes on disk. TableOf turns short row
 * specs into a node table, which the tests pass to ComputeNodeFigures, to the row ordering, or
 * through the WriteReportTest fixture to WriteReport, whose output file is read back as lines. Row
 * indexes start at 1, since row 0 is the empty row and doubles as the answer for no row left.
 * WriteReport changes the table it prints, so expected figures are computed from a separate table.
 */
#include "classic_report/write_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic_report/report_lines.h"
#include "platform/dos_files.h"
#include "reference_scan.h"
#include "test_support.h"

namespace tresk {
namespace {

// A table row with the figures that matter for the case at hand.
struct RowSpec {
  int16_t node;
  // The defaults leave no divisor at zero (7 days, 1 call, 60 connect seconds), so a case names
  // just the fields it is about.
  int32_t daysCovered = 7;
  int64_t calls = 1;
  int64_t failures = 0;
  int64_t connectTime = 60;
  int64_t outboundTime = 60;
  double kbSent = 0.0;
  double kbReceived = 0.0;
};

analysis::NodeTableRows TableOf(const std::vector<RowSpec>& specs) {
  analysis::NodeTableRows table;
  for (const RowSpec& wanted : specs) {
    // AppendRow gives the index of the new row. The first spec lands in row 1, which is why the
    // figure tests read TableOf(...)[1].
    analysis::NodeStats& row = table[table.AppendRow(wanted.node)];
    row.node = wanted.node;
    row.daysCovered = wanted.daysCovered;
    row.lastCall = "01-05-1993";
    row.calls = wanted.calls;
    row.failures = wanted.failures;
    row.connectSeconds = wanted.connectTime;
    row.outboundSeconds = wanted.outboundTime;
    row.kbSent = wanted.kbSent;
    row.kbReceived = wanted.kbReceived;
    row.maxPacket = wanted.node;  // tells the printed rows apart
  }
  return table;
}

TEST(NodeFigures, WorkedCases) {
  const classic_report::NodeFigures sent =
      classic_report::ComputeNodeFigures(TableOf({{.node = 1, .kbSent = 70.0}})[1]);
  // 70 KB over the default 7 days.
  EXPECT_EQ(sent.kbSentPerDay, 10.0);
  EXPECT_EQ(sent.kbReceivedPerDay, 0.0);
  EXPECT_EQ(classic_report::ComputeNodeFigures(TableOf({{.node = 1, .calls = 3}})[1]).callsPerDay,
            3.0 / 7.0);
  EXPECT_EQ(classic_report::ComputeNodeFigures(TableOf({{.node = 1, .calls = 4, .failures = 1}})[1])
                .failureRate,
            25.0);
  EXPECT_EQ(classic_report::ComputeNodeFigures(TableOf({{.node = 1, .calls = 3, .failures = 3}})[1])
                .failureRate,
            100.0);
  const classic_report::NodeFigures cps = classic_report::ComputeNodeFigures(
      TableOf({{.node = 1, .connectTime = 16, .kbSent = 1.0, .kbReceived = 1.0}})[1]);
  // Both directions count: (1 + 1) * 1024 / 16 connect seconds = 128.
  EXPECT_EQ(cps.netCps, 128.0);
  // Outbound time as a percentage of the 120 connect seconds: 30 / 120 gives 25.
  const int64_t outbound[] = {30, 0, 120};
  const double share[] = {25.0, 0.0, 100.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(classic_report::ComputeNodeFigures(
                  TableOf({{.node = 1, .connectTime = 120, .outboundTime = outbound[i]}})[1])
                  .costShare,
              share[i]);
  }
  // Each quotient is rounded to a double before it is scaled: 100 * (1 / 3), not 100 / 3.
  EXPECT_EQ(classic_report::ComputeNodeFigures(TableOf({{.node = 1, .calls = 3, .failures = 1}})[1])
                .failureRate,
            100.0 * (1.0 / 3.0));
  // Later-dated records give negative per-day figures.
  EXPECT_EQ(
      classic_report::ComputeNodeFigures(TableOf({{.node = 1, .daysCovered = -1, .calls = 3}})[1])
          .callsPerDay,
      -3.0);
}

TEST(NodeFigures, ZeroDivisorsGiveNoFigure) {
  const classic_report::NodeFigures noConnect = classic_report::ComputeNodeFigures(
      TableOf({{.node = 1, .connectTime = 0, .outboundTime = 0}})[1]);
  EXPECT_FALSE(noConnect.netCps);
  EXPECT_FALSE(noConnect.costShare);
  // A zero divisor takes away just the figures that use it; those divided by days or calls remain.
  EXPECT_TRUE(noConnect.kbSentPerDay && noConnect.failureRate);
  const classic_report::NodeFigures noDays =
      classic_report::ComputeNodeFigures(TableOf({{.node = 1, .daysCovered = 0}})[1]);
  EXPECT_FALSE(noDays.kbSentPerDay);
  EXPECT_FALSE(noDays.kbReceivedPerDay);
  EXPECT_FALSE(noDays.callsPerDay);
  EXPECT_TRUE(noDays.netCps && noDays.costShare && noDays.failureRate);
  // Row 0 holds no calls: nothing is divided by zero there either.
  const classic_report::NodeFigures empty =
      classic_report::ComputeNodeFigures(analysis::NodeTableRows()[0]);
  EXPECT_FALSE(empty.failureRate || empty.callsPerDay || empty.netCps);
}

TEST(NextReportRow, SmallestPrintableNode) {
  struct Case {
    std::vector<int16_t> nodes;
    // The table row index, not the node number: {300, 12, 45} gives 2, the row of node 12. It is 0
    // when no node lies in 1 to 9999.
    std::size_t expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{300, 12, 45}, 2},
      {{9999}, 1},
      {{10000}, 0},
      {{10000, 9999}, 2},
      {{0, -5, 32767, 7}, 4},
      {{0, -5, 32767}, 0},
      {{5, 5}, 1},  // a tie keeps the first in table order
  };
  for (const Case& c : cases) {
    std::vector<RowSpec> specs;
    for (int16_t node : c.nodes) specs.push_back({.node = node});
    EXPECT_EQ(testing::NextReportRow(TableOf(specs)), c.expected)
        << ::testing::PrintToString(c.nodes);
  }
}

// ReportOrder has to list in one call the same rows, ties included, that come from taking the
// smallest printable node again and again.
TEST(ReportOrder, SameAsRepeatedSearches) {
  // Duplicates, unprintable numbers and scrambled order, as a damaged log could give them.
  std::vector<RowSpec> specs;
  // A fixed seed with unsigned wraparound gives the same 400 rows on each run.
  uint32_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int range[] = {0, -3, 9999, 10000, 32767, 1, 17};
    // Some rows take an edge value from range, the others a node from 0 to 199. That is at most
    // 204 different numbers for 400 rows, so duplicates are certain.
    const int16_t node = (seed >> 16) % 3 == 0 ? static_cast<int16_t>(range[(seed >> 8) % 7])
                                               : static_cast<int16_t>((seed >> 16) % 200);
    specs.push_back({.node = node});
  }
  analysis::NodeTableRows table = TableOf(specs);
  // Taken before the search below, which overwrites the node numbers.
  const std::vector<std::size_t> order = classic_report::ReportOrder(table);
  std::vector<std::size_t> searched;
  for (std::size_t row = testing::NextReportRow(table); row != 0;
       row = testing::NextReportRow(table)) {
    searched.push_back(row);
    // Zero is not printable, so the next search passes over this row; without this the loop would
    // find the same row forever.
    table[row].node = 0;
  }
  EXPECT_EQ(order, searched);
}

class WriteReportTest : public ::testing::Test {
 protected:
  // The report's lines, as written into a fresh file on the report's file number.
  std::vector<std::string> Report(analysis::NodeTableRows& table) {
    platform::DosFileSystem files;
    // Must come before Open, which is given a bare file name, so that the report lands in the
    // test's own directory.
    EXPECT_TRUE(files.ChangeToNativeDirectory(dir_.path()));
    platform::DosFile report = files.Open("tresk.txt", {.mode = platform::OpenMode::Output}, 1);
    classic_report::WriteReport(report, table);
    // Closed before the file is read back by its native path, so that the whole report is there.
    report.Close();
    const std::string bytes = testing::ReadFile(dir_.path() / "tresk.txt");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "line without CR LF";
      // EXPECT_NE records the failure but does not leave the function. Without the break, npos + 2
      // would wrap to 1 and the loop would start over near the beginning of the file.
      if (end == std::string::npos) break;
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The node column of each row line between the header and the bottom border.
  static std::vector<std::string> NodesOf(const std::vector<std::string>& lines) {
    std::vector<std::string> nodes;
    for (std::size_t i = 4; i + 1 < lines.size(); ++i) nodes.push_back(lines[i].substr(1, 4));
    return nodes;
  }

  testing::TempDir dir_;
};

TEST_F(WriteReportTest, EmptyTableGivesFiveLines) {
  analysis::NodeTableRows table;
  std::vector<std::string> expected = classic_report::HeaderLines();
  expected.push_back(classic_report::BottomBorder());
  EXPECT_EQ(Report(table), expected);
}

TEST_F(WriteReportTest, RowsInAscendingNodeOrder) {
  analysis::NodeTableRows table =
      TableOf({{.node = 300}, {.node = 12, .calls = 4, .failures = 1}, {.node = 45}});
  const std::vector<std::string> lines = Report(table);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(NodesOf(lines), (std::vector<std::string>{"  12", "  45", " 300"}));
  // The final 12 is the largest packet, which TableOf sets to the node number.
  EXPECT_EQ(lines[4], classic_report::RowLine(12, "01-05-1993",
                                              classic_report::ComputeNodeFigures(TableOf(
                                                  {{.node = 12, .calls = 4, .failures = 1}})[1]),
                                              12));
  // Header, rows and border are all 73 bytes wide; the frame characters take one byte each.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 73u);
  EXPECT_EQ(lines.back(), classic_report::BottomBorder());
  // Printing a row sets its node to 0, so the same table cannot be reported twice.
  for (std::size_t row = 1; row <= table.nodeCount(); ++row) EXPECT_EQ(table[row].node, 0);
}

TEST_F(WriteReportTest, UnprintableNodesEndTheRows) {
  // 9999 is the largest printable node; 10000, 0 and negative numbers never print, and no row is
  // printed for them from the empty row 0.
  analysis::NodeTableRows table =
      TableOf({{.node = 10000}, {.node = 9999}, {.node = 0}, {.node = -7}, {.node = 3}});
  const std::vector<std::string> lines = Report(table);
  EXPECT_EQ(NodesOf(lines), (std::vector<std::string>{"   3", "9999"}));
  // Rows that were not printed keep their numbers, while node 3 in row 5 was printed and is now 0.
  EXPECT_EQ(table[1].node, 10000);
  EXPECT_EQ(table[2].node, 0);
  EXPECT_EQ(table[4].node, -7);
  EXPECT_EQ(table[5].node, 0);
}

TEST_F(WriteReportTest, ZeroDivisorRowsArePrinted) {
  analysis::NodeTableRows table =
      TableOf({{.node = 8, .daysCovered = 0, .connectTime = 0, .outboundTime = 0}});
  const std::vector<std::string> lines = Report(table);
  ASSERT_EQ(lines.size(), 6u);
  // Calls is still 1, so the failure rate prints as 0.0% while the figures divided by days or
  // connect time show a dash. The 8 near the end is the largest packet, not the node.
  EXPECT_EQ(lines[4],
            "\xBA   8\xB3"
            "01-05-1993\xB3      -\xB3      -\xB3      -\xB3   0.0%\xB3"
            "      -\xB3      8\xB3     -%\xBA");
}

}  // namespace
}  // namespace tresk
