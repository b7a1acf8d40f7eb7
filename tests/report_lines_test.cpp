#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

// Box bytes spelled out, so the expected lines read column by column.
const std::string kV = "\xBA";    // double vertical edge
const std::string kBar = "\xB3";  // single vertical separator

std::string Row(const std::string& node, const std::string& date, const std::string& sent,
                const std::string& received, const std::string& calls, const std::string& failed,
                const std::string& cps, const std::string& packet, const std::string& share) {
  return kV + node + kBar + date + kBar + sent + kBar + received + kBar + calls + kBar + failed +
         kBar + cps + kBar + packet + kBar + share + kV;
}

TEST(ReportLines, HeaderAndBottomBorder) {
  const std::vector<std::string> header = HeaderLines();
  ASSERT_EQ(header.size(), 4u);
  const std::string seven(7, '\xCD');
  std::string top = "\xC9" + std::string(4, '\xCD') + "\xD1" + std::string(10, '\xCD');
  for (int i = 0; i < 7; ++i) top += "\xD1" + seven;
  EXPECT_EQ(header[0], top + "\xBB");
  EXPECT_EQ(header[1], Row("    ", "   Date Of", "KB Sent", "KB Recd", "Connect", "Failure",
                           "       ", "Clients", "  Share"));
  EXPECT_EQ(header[2], Row("Node", " Last Call", "Per Day", "Per Day", "Per Day", "   Rate",
                           "Net CPS", "HD Free", "Of Cost"));
  std::string rule = "\xC7" + std::string(4, '\xC4') + "\xC5" + std::string(10, '\xC4');
  for (int i = 0; i < 7; ++i) rule += "\xC5" + std::string(7, '\xC4');
  EXPECT_EQ(header[3], rule + "\xB6");
  std::string bottom = "\xC8" + std::string(4, '\xCD') + "\xCF" + std::string(10, '\xCD');
  for (int i = 0; i < 7; ++i) bottom += "\xCF" + seven;
  EXPECT_EQ(BottomBorder(), bottom + "\xBC");
  for (const std::string& line : header) EXPECT_EQ(line.size(), 73u);
  EXPECT_EQ(BottomBorder().size(), 73u);
}

TEST(ReportLines, ExampleRowByteForByte) {
  NodeFigures figures;
  figures.kbSentPerDay = 21.428571;
  figures.kbReceivedPerDay = 3.0;
  figures.callsPerDay = 0.428571;
  figures.failureRate = 25.0;
  figures.netCps = 1234.56;
  figures.costShare = 33.3333;
  const std::string line = RowLine(12, "01-05-1993", figures, 4096);
  EXPECT_EQ(line, Row("  12", "01-05-1993", "   21.4", "    3.0", "    0.4", "  25.0%", " 1234.6",
                      "   4096", "  33.3%"));
  EXPECT_EQ(line.size(), 73u);
}

TEST(ReportLines, RowsOfEdgeValues) {
  struct RowCase {
    const char* what;
    int64_t node;
    std::string lastCall;
    NodeFigures figures;
    int64_t maxPacket;
    std::string expected;
  };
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
    EXPECT_EQ(RowLine(c.node, c.lastCall, c.figures, c.maxPacket), c.expected) << c.what;
  }
  EXPECT_EQ(RowLine(45, "01-05-1993", {10.0, 1.0, 0.4, 25.0, {}, {}}, 512).size(), 73u);
}

}  // namespace
}  // namespace tresk
