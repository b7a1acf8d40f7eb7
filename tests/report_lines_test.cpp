/*
 * Pins the report table's text byte for byte: its borders, its title rows and the data rows that
 * RowLine builds from a node number, a date, a set of figures and a packet size. The expected
 * lines are put together independently of the code under test: Row joins cells that are already
 * padded, and Border draws a rule from its own list of column widths. Both describe the same nine
 * columns, so a change of width has to be made in Border and in the cells passed to Row together.
 */
#include "classic_report/report_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

// Box bytes spelled out, so the expected lines read column by column.
const std::string kV = "\xBA";    // double vertical edge
// A hex escape takes in every hex digit that follows it, so this byte stays a literal of its own;
// written straight before "12" it would no longer be one byte.
const std::string kBar = "\xB3";  // single vertical separator

// Adds no padding and checks no widths: cells of 4, 10 and seven times 7 characters make 63, and
// eight separators and two edges bring the line to 73.
std::string Row(const std::string& node, const std::string& date, const std::string& sent,
                const std::string& received, const std::string& calls, const std::string& failed,
                const std::string& cps, const std::string& packet, const std::string& share) {
  return kV + node + kBar + date + kBar + sent + kBar + received + kBar + calls + kBar + failed +
         kBar + cps + kBar + packet + kBar + share + kV;
}

// A border line: the edges, the fill over each column's width, the separators between.
std::string Border(char left, char fill, char separator, char right) {
  std::string line(1, left);
  line.append(4, fill);
  // The first column's 4 is drawn before the loop, because a separator precedes each width listed
  // here.
  for (int width : {10, 7, 7, 7, 7, 7, 7, 7}) {
    line += separator;
    line.append(static_cast<std::size_t>(width), fill);
  }
  line += right;
  return line;
}

TEST(ReportLines, HeaderAndBottomBorder) {
  const std::vector<std::string> header = classic_report::HeaderLines();
  // Stops the test on a wrong count, since the lines below index the vector.
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header[0], Border('\xC9', '\xCD', '\xD1', '\xBB'));
  EXPECT_EQ(header[1], Row("    ", "   Date Of", "KB Sent", "KB Recd", "Connect", "Failure",
                           "       ", "Clients", "  Share"));
  EXPECT_EQ(header[2], Row("Node", " Last Call", "Per Day", "Per Day", "Per Day", "   Rate",
                           "Net CPS", "HD Free", "Of Cost"));
  EXPECT_EQ(header[3], Border('\xC7', '\xC4', '\xC5', '\xB6'));
  EXPECT_EQ(classic_report::BottomBorder(), Border('\xC8', '\xCD', '\xCF', '\xBC'));
  for (const std::string& line : header) EXPECT_EQ(line.size(), 73u);
  EXPECT_EQ(classic_report::BottomBorder().size(), 73u);
}

TEST(ReportLines, ExampleRowByteForByte) {
  classic_report::NodeFigures figures;
  figures.kbSentPerDay = 21.428571;
  figures.kbReceivedPerDay = 3.0;
  figures.callsPerDay = 0.428571;
  figures.failureRate = 25.0;
  figures.netCps = 1234.56;
  figures.costShare = 33.3333;
  const std::string line = classic_report::RowLine(12, "01-05-1993", figures, 4096);
  EXPECT_EQ(line, Row("  12", "01-05-1993", "   21.4", "    3.0", "    0.4", "  25.0%", " 1234.6",
                      "   4096", "  33.3%"));
  EXPECT_EQ(line.size(), 73u);
}

TEST(ReportLines, RowsOfEdgeValues) {
  struct RowCase {
    const char* what;
    int64_t node;
    std::string lastCall;
    classic_report::NodeFigures figures;
    int64_t maxPacket;
    std::string expected;
  };
  // Figures are given by position, in the order of the table's columns. The first two rows also
  // fix the rounding: 0.05 prints as 0.1, and -0.04 keeps its sign as -0.0, while a negative zero
  // prints as 0.0. In the last row 99999.95 rounds up to 100000.0, eight characters for a field of
  // seven, so a "%" goes in front.
  const RowCase cases[] = {
      {"short date, all failed, all outbound",
       9999,
       "1-5-93",
       {1.0, 0.0, 0.05, 100.0, 0.0, 100.0},
       9999999,
       Row("9999", "1-5-93    ", "    1.0", "    0.0", "    0.1", " 100.0%", "    0.0", "9999999",
           " 100.0%")},
      {"date cut to ten",
       1,
       "01-05-1993 extra",
       {-3.0, -0.04, -0.0, 0.0, 128.0, 0.0},
       0,
       Row("   1", "01-05-1993", "   -3.0", "   -0.0", "    0.0", "   0.0%", "  128.0", "      0",
           "   0.0%")},
      // Divisor zero: "-" at the right of the field, the "%" of columns 6 and 9 kept.
      {"no connect time",
       45,
       "01-05-1993",
       {10.0, 1.0, 0.4, 25.0, {}, {}},
       512,
       Row("  45", "01-05-1993", "   10.0", "    1.0", "    0.4", "  25.0%", "      -", "    512",
           "     -%")},
      {"no days covered",
       45,
       "01-06-1993",
       {{}, {}, {}, 0.0, 2048.0, 50.0},
       512,
       Row("  45", "01-06-1993", "      -", "      -", "      -", "   0.0%", " 2048.0", "    512",
           "  50.0%")},
      // Wide numbers push the columns to their right along; the literal "%" still follows.
      {"wide numbers",
       300,
       "01-05-1993",
       {99999.95, 1234567890.0, 1.0, 12345.0, 1.0, 1.0},
       10000000,
       Row(" 300", "01-05-1993", "%100000.0", "% 1234.6D+06", "    1.0", "%12345.0%", "    1.0",
           "%10000000", "   1.0%")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classic_report::RowLine(c.node, c.lastCall, c.figures, c.maxPacket), c.expected)
        << c.what;
  }
  // A figure without a value still fills its field, so the borders stay aligned with such a row.
  EXPECT_EQ(classic_report::RowLine(45, "01-05-1993", {10.0, 1.0, 0.4, 25.0, {}, {}}, 512).size(),
            73u);
}

}  // namespace
}  // namespace tresk
