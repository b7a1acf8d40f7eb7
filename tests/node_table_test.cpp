#include "analysis/node_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "analysis/four_figures.h"
#include "base/dates.h"
#include "base/text.h"
#include "reference_scan.h"

namespace tresk {
namespace {

// A table of a scan made on 7 January 1993.
class NodeTableTest : public ::testing::Test {
 protected:
  static analysis::NodeTableRows TableOf(const std::string& today) {
    return analysis::NodeTableRows(base::DayNumber(today, "MM-DD-YYYY"));
  }
  void AddCallRecord(std::string_view record) { testing::AddCallRecord(NodeTable, record); }
  std::size_t nodeCount() const { return NodeTable.nodeCount(); }

  analysis::NodeTableRows NodeTable = TableOf("01-07-1993");
};

// Header line of a call on a date, then detail lines joined by CR LF.
std::string Record(const std::string& date, const std::vector<std::string>& lines) {
  std::string record = "*" + date + " Connect";
  for (const std::string& line : lines) record += "\r\n" + line;
  return record;
}

// The positions the accumulation reads are those FindText gives, in records of one line and of
// many, with the keywords in any case, repeated, at the very end and next to line breaks.
TEST(RecordKeysTest, PositionsAgreeWithFindText) {
  const std::string long_part(300, '.');
  const std::string records[] = {
      "",
      "@",
      "*01-07-1993 Connect @12",
      "*01-07-1993 x @1\r\nconnect time 30\r\n5\r\nANSWERING\r\nsend ok\r\nReceive OK",
      "Sending 5 SENDING 6\r\nreceived 7 Received 8\r\nMax Packet: 1 max packet: 2",
      long_part + "@7" + long_part + "Connect Time " + long_part + "Max Packet: ",
      "Send O\r\nK Receive\r\n OK Connect Time\r\n Max Packet:\r\n ",
      "\xc1nswering Answerin Answering",
  };
  for (const std::string& record : records) {
    const analysis::RecordKeys keys = analysis::FindRecordKeys(record);
    for (std::size_t k = 0; k < analysis::RecordKeys::kCount; ++k) {
      EXPECT_EQ(keys.position[k], base::FindText(record, analysis::RecordKeys::kWords[k]))
          << record << " / " << analysis::RecordKeys::kWords[k];
    }
  }
}

TEST_F(NodeTableTest, DaysCoveredIsFixedByTheFirstRecordOfANode) {
  struct Case {
    const char* date;
    int32_t daysCovered;
  };
  const Case cases[] = {{"01-07-1993", 1}, {"01-01-1993", 7}, {"01-08-1993", 0}};
  for (const Case& c : cases) {
    NodeTable.Clear();
    AddCallRecord(Record(c.date, {"@12"}));
    AddCallRecord(Record("12-25-1992", {"@12"}));  // older, later: leaves it
    ASSERT_EQ(nodeCount(), 1u) << c.date;
    EXPECT_EQ(NodeTable[1].daysCovered, c.daysCovered) << c.date;
    EXPECT_EQ(NodeTable[1].lastCall, "12-25-1992");
  }
}

TEST_F(NodeTableTest, DaysAreCountedToTheTablesDay) {
  NodeTable = TableOf("01-09-1993");
  AddCallRecord(Record("01-07-1993", {"@1"}));
  AddCallRecord(Record("01-09-1993", {"@2"}));
  EXPECT_EQ(NodeTable[1].daysCovered, 3);
  EXPECT_EQ(NodeTable[2].daysCovered, 1);
  NodeTable.Clear();
  AddCallRecord(Record("01-08-1993", {"@1"}));
  EXPECT_EQ(NodeTable[1].daysCovered, 2);
}

TEST_F(NodeTableTest, TwoRecordsOfOneNodeShareARow) {
  AddCallRecord(Record("01-05-1993", {"@12"}));
  AddCallRecord(Record("01-06-1993", {"@ 12"}));
  ASSERT_EQ(nodeCount(), 1u);
  EXPECT_EQ(NodeTable[1].node, 12);
  EXPECT_EQ(NodeTable[1].calls, 2);
  EXPECT_EQ(NodeTable[1].failures, 2);
  EXPECT_EQ(NodeTable[1].lastCall, "01-06-1993");
}

// A node's last call is the date of its latest record, also where that differs from the one
// before only in its last characters, or is shorter.
TEST_F(NodeTableTest, TheLastCallFollowsEveryChangeOfTheDate) {
  const std::pair<std::string, const char*> calls[] = {
      {Record("01-05-1993", {"@12"}), "01-05-1993"}, {Record("01-05-1994", {"@12"}), "01-05-1994"},
      {Record("11-05-1994", {"@12"}), "11-05-1994"}, {"*1 @12", "1 @12"},
      {Record("11-05-1994", {"@12"}), "11-05-1994"},
  };
  for (const auto& [record, date] : calls) {
    AddCallRecord(record);
    ASSERT_EQ(nodeCount(), 1u);
    EXPECT_EQ(NodeTable[1].lastCall, date) << record;
  }
}

// One record per case, into a fresh table; the row's figures afterwards.
struct FigureCase {
  const char* name;
  std::string record;
  int64_t connectTime;
  int64_t outboundTime;
  int64_t failures;
  double kbSent;
  double kbReceived;
  int64_t maxPacket;
};

TEST_F(NodeTableTest, FiguresOfOneRecord) {
  const std::string d = "01-07-1993";
  const FigureCase cases[] = {
      {"answering", Record(d, {"@5", "Connect Time 30", "Answering"}), 30, 0, 1, 0, 0, 0},
      {"outbound", Record(d, {"@5", "Connect Time 30"}), 30, 30, 1, 0, 0, 0},
      {"lower case", Record(d, {"@5", "connect time 30", "answering"}), 30, 0, 1, 0, 0, 0},
      {"send ok only", Record(d, {"@5", "Send OK", "Sending 2048", "Received 512"}), 0, 0, 1, 0, 0,
       0},
      {"receive ok only", Record(d, {"@5", "Receive OK", "Sending 2048", "Received 512"}), 0, 0, 1,
       0, 0, 0},
      {"both ok", Record(d, {"@5", "Sending 2048", "Received 512", "send ok", "RECEIVE OK"}), 0, 0,
       0, 2.0, 0.5, 0},
      // Amount keywords absent: the whole record is read, and it begins with "*".
      {"both ok without amounts", Record(d, {"@5", "Send OK", "Receive OK"}), 0, 0, 0, 0, 0, 0},
      {"keyword without number", Record(d, {"@5", "Connect Time x", "Max Packet: "}), 0, 0, 1, 0, 0,
       0},
      {"half to even", Record(d, {"@5", "Connect Time 2.5"}), 2, 2, 1, 0, 0, 0},
      {"number across line break", Record(d, {"@5", "Connect Time 30", "5 more"}), 305, 305, 1, 0,
       0, 0},
      {"max packet first occurrence", Record(d, {"@5", "Max Packet: 1500", "Max Packet: 900"}), 0,
       0, 1, 0, 0, 1500},
      {"max packet rounds half to even", Record(d, {"@5", "max packet: 20.5"}), 0, 0, 1, 0, 0, 20},
      {"no connect time but answering", Record(d, {"@5", "Answering", "Time 30"}), 0, 0, 1, 0, 0,
       0},
  };
  for (const FigureCase& c : cases) {
    NodeTable.Clear();
    AddCallRecord(c.record);
    ASSERT_EQ(nodeCount(), 1u) << c.name;
    const analysis::NodeStats& row = NodeTable[1];
    EXPECT_EQ(row.node, 5) << c.name;
    EXPECT_EQ(row.calls, 1) << c.name;
    EXPECT_EQ(row.connectSeconds, c.connectTime) << c.name;
    EXPECT_EQ(row.outboundSeconds, c.outboundTime) << c.name;
    EXPECT_EQ(row.failures, c.failures) << c.name;
    EXPECT_DOUBLE_EQ(row.kbSent, c.kbSent) << c.name;
    EXPECT_DOUBLE_EQ(row.kbReceived, c.kbReceived) << c.name;
    EXPECT_EQ(row.maxPacket, c.maxPacket) << c.name;
  }
}

TEST_F(NodeTableTest, TheSumIsRoundedNotTheValue) {
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 3"}));
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 2.5"}));
  EXPECT_EQ(NodeTable[1].connectSeconds, 6);  // 5.5 to even
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 0.5", "Answering"}));
  EXPECT_EQ(NodeTable[1].connectSeconds, 6);   // 6.5 to even
  EXPECT_EQ(NodeTable[1].outboundSeconds, 6);  // unchanged by the answered call
}

// The in-line sum rounds as the library's nearbyint does, halves to even on both sides of 0
// and up to 2^52, where every double is whole.
TEST(AddRoundedTest, RoundsAsNearbyintDoes) {
  const double twoTo52 = 4503599627370496.0;
  const int64_t totals[] = {0,
                            1,
                            -1,
                            2,
                            -2,
                            7,
                            -7,
                            1000003,
                            -1000003,
                            (int64_t{1} << 52) - 1,
                            -((int64_t{1} << 52) - 1),
                            int64_t{1} << 52,
                            -(int64_t{1} << 52)};
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                1.5,
                                -1.5,
                                2.5,
                                -2.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                1e-300,
                                -1e-300,
                                0.75,
                                3.25,
                                -3.75,
                                twoTo52 - 0.5,
                                -(twoTo52 - 0.5),
                                twoTo52,
                                -twoTo52,
                                twoTo52 / 2 + 0.5,
                                123456789.5,
                                -123456788.5};
  for (int i = 1; i < 200; ++i) values.push_back(i * 0.25 - 25.0);
  for (const int64_t total : totals) {
    for (const double value : values) {
      const auto expected =
          static_cast<int64_t>(std::nearbyint(static_cast<double>(total) + value));
      EXPECT_EQ(analysis::AddRounded(total, value), expected) << total << " + " << value;
    }
  }
}

// A packet figure is stored rounded half to even, held within 64 bits, 0 when not a number.
TEST(RoundedInt64Test, RoundsHalvesToEvenAndHoldsTheRange) {
  const double twoTo52 = 4503599627370496.0;
  const struct {
    double value;
    int64_t rounded;
  } cases[] = {{1024.0, 1024},
               {-3.0, -3},
               {-0.0, 0},
               {2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {0.49999999999999994, 0},
               {1500.75, 1501},
               {twoTo52 - 0.5, (int64_t{1} << 52)},
               {twoTo52, int64_t{1} << 52},
               {-twoTo52 - 2.0, -(int64_t{1} << 52) - 2},
               {1e300, std::numeric_limits<int64_t>::max()},
               {-1e300, std::numeric_limits<int64_t>::min()},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(analysis::RoundedInt64(c.value), c.rounded) << c.value;
}

TEST_F(NodeTableTest, MaxPacketIsReplacedOnlyWhenPresent) {
  AddCallRecord(Record("01-07-1993", {"@5", "Max Packet: 1500"}));
  AddCallRecord(Record("01-07-1993", {"@5"}));
  EXPECT_EQ(NodeTable[1].maxPacket, 1500);
  AddCallRecord(Record("01-07-1993", {"@5", "Max Packet: 700"}));
  EXPECT_EQ(NodeTable[1].maxPacket, 700);
}

TEST_F(NodeTableTest, NodeNumbers) {
  struct Case {
    const char* after;
    int16_t node;
  };
  const Case cases[] = {{"12.5", 12},     {"13.5", 14},       {"x", 0},    {"", 0},     {"-3", -3},
                        {"32767", 32767}, {"-32768", -32768}, {"1 2", 12}, {"&H10", 16}};
  for (const Case& c : cases) {
    NodeTable.Clear();
    AddCallRecord(Record("01-07-1993", {std::string("@") + c.after}));
    ASSERT_EQ(nodeCount(), 1u) << c.after;
    EXPECT_EQ(NodeTable[1].node, c.node) << c.after;
    EXPECT_EQ(NodeTable[1].nodeKey, c.node) << c.after;
  }
}

TEST_F(NodeTableTest, NodeNumberIsReadAfterTheFirstAt) {
  AddCallRecord("*01-07-1993 x@7 y@8");
  EXPECT_EQ(NodeTable[1].node, 7);
}

TEST_F(NodeTableTest, NodesBeyondSixteenBitsKeepRowsOfTheirOwn) {
  // 65548 would wrap onto 12, 32768 onto -32768; neither may join those rows.
  const char* numbers[] = {"12", "65548", "32768", "-32768", "-32769", "1e308", "1e999", "12"};
  for (const char* n : numbers) AddCallRecord(Record("01-07-1993", {std::string("@") + n}));
  ASSERT_EQ(nodeCount(), 7u);
  EXPECT_EQ(NodeTable[1].node, 12);
  EXPECT_EQ(NodeTable[1].calls, 2);
  EXPECT_EQ(NodeTable[4].node, -32768);
  EXPECT_EQ(NodeTable[4].calls, 1);
  for (std::size_t row : {2u, 3u, 5u, 6u, 7u}) {
    EXPECT_EQ(NodeTable[row].node, 0) << row;  // never printed
    EXPECT_EQ(NodeTable[row].calls, 1) << row;
  }
  EXPECT_EQ(NodeTable[2].nodeKey, 65548.0);
  EXPECT_EQ(NodeTable[3].nodeKey, 32768.0);
  EXPECT_TRUE(std::isinf(NodeTable[7].nodeKey));
  // The same wide number again finds its row.
  AddCallRecord(Record("01-07-1993", {"@65548"}));
  EXPECT_EQ(NodeTable[2].calls, 2);
  EXPECT_EQ(nodeCount(), 7u);
}

TEST_F(NodeTableTest, TotalsBeyondThirtyTwoBitsNeitherWrapNorOverflow) {
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 2000000000", "Max Packet: 5e9"}));
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 2000000000"}));
  EXPECT_EQ(NodeTable[1].connectSeconds, 4000000000);
  EXPECT_EQ(NodeTable[1].outboundSeconds, 4000000000);
  EXPECT_EQ(NodeTable[1].maxPacket, 5000000000);

  // Values too large for 64 bits are held at the ends of the range, and stay there.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  AddCallRecord(Record("01-07-1993", {"@6", "Connect Time 1e308", "Max Packet: 1e999"}));
  AddCallRecord(Record("01-07-1993", {"@6", "Connect Time 1e19"}));
  AddCallRecord(Record("01-07-1993", {"@6", "Connect Time 1"}));
  EXPECT_EQ(NodeTable[2].connectSeconds, kMax);
  EXPECT_EQ(NodeTable[2].maxPacket, kMax);
  AddCallRecord(Record("01-07-1993", {"@7", "Connect Time -1e999", "Max Packet: -1e300"}));
  EXPECT_EQ(NodeTable[3].connectSeconds, kMin);
  EXPECT_EQ(NodeTable[3].maxPacket, kMin);
  // From the end of the range a negative value comes back exactly.
  AddCallRecord(Record("01-07-1993", {"@6", "Connect Time -1e18"}));
  EXPECT_EQ(NodeTable[2].connectSeconds, kMax - 1000000000000000000);
  // Beyond 2^53 the exact sum is kept: a double sum would lose the odd second.
  AddCallRecord(Record("01-07-1993", {"@8", "Connect Time 9007199254740992"}));
  AddCallRecord(Record("01-07-1993", {"@8", "Connect Time 1"}));
  AddCallRecord(Record("01-07-1993", {"@8", "Connect Time 0.5"}));
  EXPECT_EQ(NodeTable[4].connectSeconds, 9007199254740994);  // ...993.5 to even
}

TEST_F(NodeTableTest, DaysCoveredBeyondThirtyTwoBitsIsHeldAtTheEnd) {
  NodeTable = TableOf("12-31- 2E9");  // a day number held at the top of the 32-bit range
  AddCallRecord("*-9--9-1900 @5");    // day number -9
  EXPECT_EQ(NodeTable[1].daysCovered, std::numeric_limits<int32_t>::max());
}

TEST_F(NodeTableTest, ShortRecordGivesShortLastCall) {
  AddCallRecord("*@5");
  EXPECT_EQ(NodeTable[1].lastCall, "@5");
  AddCallRecord("@");
  EXPECT_EQ(NodeTable[2].lastCall, "");
  EXPECT_EQ(NodeTable[2].node, 0);
}

TEST_F(NodeTableTest, TableGrowsBeyondAHundredNodesInOrderOfFirstOccurrence) {
  const int nodes = 5000;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < nodes; ++i) {
      const int node = (i * 7919) % 30011 + 1;  // distinct, unordered
      std::string at = "@";
      at += std::to_string(node);
      AddCallRecord(Record("01-07-1993", {at}));
    }
  }
  ASSERT_EQ(nodeCount(), static_cast<std::size_t>(nodes));
  for (int i = 0; i < nodes; ++i) {
    const analysis::NodeStats& row = NodeTable[static_cast<std::size_t>(i) + 1];
    ASSERT_EQ(row.node, (i * 7919) % 30011 + 1);
    ASSERT_EQ(row.calls, 2);
  }
}

TEST_F(NodeTableTest, RowZeroStaysZeroAndClearEmpties) {
  AddCallRecord(Record("01-07-1993", {"@5", "Connect Time 30"}));
  EXPECT_EQ(NodeTable[0].node, 0);
  EXPECT_EQ(NodeTable[0].calls, 0);
  EXPECT_EQ(NodeTable[0].lastCall, "");
  EXPECT_THROW(NodeTable[2], std::out_of_range);
  NodeTable.Clear();
  EXPECT_EQ(nodeCount(), 0u);
  AddCallRecord(Record("01-07-1993", {"@5"}));
  EXPECT_EQ(NodeTable[1].connectSeconds, 0);
}

// A record of tens of megabytes is searched in one pass: the keywords stand at its far end,
// and a number continued over a million line breaks is still read whole.
TEST_F(NodeTableTest, LongRecordIsAccumulatedWhole) {
  std::string record = "*01-07-1993 Connect";
  for (int i = 0; i < 200000; ++i) record += "\r\nSend " + std::string(100, 'x');
  record += "\r\n@77\r\nSend OK Receive OK Sending 10";
  for (int i = 0; i < 1000000; ++i) record += "\r\n";
  record += "24 Received 512 Max Packet: 9 Connect Time 3";
  AddCallRecord(record);
  ASSERT_EQ(nodeCount(), 1u);
  EXPECT_EQ(NodeTable[1].node, 77);
  EXPECT_DOUBLE_EQ(NodeTable[1].kbSent, 1.0);
  EXPECT_DOUBLE_EQ(NodeTable[1].kbReceived, 0.5);
  EXPECT_EQ(NodeTable[1].maxPacket, 9);
  EXPECT_EQ(NodeTable[1].connectSeconds, 3);
  EXPECT_EQ(NodeTable[1].failures, 0);
}

// Runs check() once with each way of reading a call's figures that this processor has, then
// goes back to the way chosen for it.
template <typename Check>
void ForEachFigurePath(Check check) {
  const analysis::FigurePath chosen = analysis::CurrentFigurePath();
  for (const analysis::FigurePath path :
       {analysis::FigurePath::kOneByOne, analysis::FigurePath::kTogether}) {
    if (!analysis::UseFigurePath(path)) continue;
    SCOPED_TRACE(path == analysis::FigurePath::kOneByOne ? "one by one" : "together");
    check();
  }
  analysis::UseFigurePath(chosen);
}

// Each figure a call's facts take, read where its keyword stands, is the number NumberValue reads
// in the text after the keyword: every count of digits, each followed by the characters that end
// a figure or continue it, or by the record's end, whatever the bytes left after the figure.
TEST(ReadCallFactsTest, EveryFigureReadsAsNumberValueOfTheTextAfterItsKeyword) {
  const std::string endings[] = {" bytes",  ", 2:250", " (2:250",     ".5 s",    "E2 x",
                                 " \r\n.5", "\r\n5",   "\r\nConnect", " 7 more", " e2 x",
                                 " +1",     "  x",     " ",           "x",       "",
                                 "\t5",     "\x01",    "d2",          "D",       "\x80"};
  const std::string digits = "9081726354637281";
  const std::string keywords[] = {"@", "Connect Time ", "Sending ", "Received ", "Max Packet: "};
  ForEachFigurePath([&] {
    for (const std::string& keyword : keywords) {
      for (std::size_t count = 0; count <= 10; ++count) {
        for (const std::string& ending : endings) {
          const std::string record =
              "*01-07-1993 Send OK, Receive OK\r\n" + keyword + digits.substr(0, count) + ending;
          const analysis::CallFacts facts =
              analysis::ReadCallFacts(record, analysis::FindRecordKeys(record));
          const double expected = base::NumberValue(base::TextAfter(record, keyword));
          const double read = keyword == "@"               ? facts.nodeKey
                              : keyword == "Connect Time " ? facts.connectSeconds
                              : keyword == "Sending "      ? facts.sending
                              : keyword == "Received "     ? facts.received
                                                           : facts.maxPacket;
          EXPECT_EQ(read, keyword == "@" ? std::nearbyint(expected) : expected) << record;
        }
      }
    }
  });
}

// The four figures of one record together, whichever of their keywords stand in it and whatever
// each figure is: each one read as NumberValue reads the text after its keyword, or 0 when the
// facts do not take it, the same bits whichever way they are read. A record that does not open
// with "*" may begin with a number, which a transfer without "Sending " takes for its bytes.
TEST(ReadCallFactsTest, FourFiguresReadTogetherAsEachAlone) {
  // Each figure and the one three on lie in neighbouring lanes when read together.
  const std::string figures[] = {
      "1676 seconds", "7,",   "1234567 8", "9999999 x", "99999999 x", "x", "0 x",
      " 42 x",        "-3 x", "E2 x",      "4 \r\n.5",  "12.5",       "1", "1234567 .5"};
  const std::string keywords[] = {"Connect Time ", "Sending ", "Received ", "Max Packet: "};
  const std::string transfers[] = {"Send OK, Receive OK", "Send OK", ""};
  std::map<std::string, analysis::CallFacts> byPath;
  ForEachFigurePath([&] {
    for (const std::string opening : {"*01-07-1993 @3253 (2:250)", "12 @7,"}) {
      for (const std::string& transfer : transfers) {
        for (unsigned present = 0; present < 16; ++present) {
          for (std::size_t turn = 0; turn < std::size(figures); ++turn) {
            std::string record = opening + "\r\n" + transfer + " Answering";
            for (std::size_t k = 0; k < 4; ++k) {
              if ((present >> k) & 1) {
                record += "\r\n" + keywords[k] + figures[(turn + 3 * k) % std::size(figures)];
              }
            }
            const analysis::CallFacts facts =
                analysis::ReadCallFacts(record, analysis::FindRecordKeys(record));
            auto after = [&](const std::string& key) {
              return base::NumberValue(base::TextAfter(record, key));
            };
            const bool transferred = transfer == transfers[0];
            EXPECT_EQ(facts.hasConnectTime, (present & 1) != 0) << record;
            EXPECT_EQ(facts.answered, (present & 1) != 0) << record;
            EXPECT_EQ(facts.transferred, transferred) << record;
            EXPECT_EQ(facts.hasMaxPacket, (present & 8) != 0) << record;
            EXPECT_EQ(facts.connectSeconds, (present & 1) ? after(keywords[0]) : 0.0) << record;
            EXPECT_EQ(facts.sending, transferred ? after(keywords[1]) : 0.0) << record;
            EXPECT_EQ(facts.received, transferred ? after(keywords[2]) : 0.0) << record;
            EXPECT_EQ(facts.maxPacket, (present & 8) ? after(keywords[3]) : 0.0) << record;
            const auto [held, first] = byPath.try_emplace(record, facts);
            if (!first) {
              for (const auto& [one, other] :
                   {std::pair{held->second.connectSeconds, facts.connectSeconds},
                    {held->second.sending, facts.sending},
                    {held->second.received, facts.received},
                    {held->second.maxPacket, facts.maxPacket}}) {
                EXPECT_EQ(std::bit_cast<uint64_t>(one), std::bit_cast<uint64_t>(other)) << record;
              }
            }
          }
        }
      }
    }
  });
}

#if TRESK_FIGURES_TOGETHER
// The facts as one reader's fold reads them in line from the assembler's records, which readable
// bytes follow.
__attribute__((target("avx2"))) analysis::CallFacts ReadTogetherWithBytesAfter(
    std::string_view record) {
  int64_t plainNode;
  return analysis::ReadCallFactsTogether<analysis::CallRecordAssembler::kReadableAfterRecord>(
      record, analysis::FindRecordKeys(record), plainNode);
}

// A figure at a record's end is read to the end only, whatever bytes lie after the record.
TEST(ReadCallFactsTest, FiguresTogetherEndWithTheRecordWhateverBytesFollowIt) {
  if (!analysis::FigurePathAvailable(analysis::FigurePath::kTogether)) GTEST_SKIP();
  const std::string keywords[] = {"Connect Time ", "Sending ", "Received ", "Max Packet: "};
  for (const std::string& keyword : keywords) {
    for (std::size_t count = 0; count <= 8; ++count) {
      const std::string record = "*01-07-1993 Send OK, Receive OK @7\r\n" + keyword +
                                 std::string("12345678").substr(0, count);
      const std::string held =
          record + "987 bytes" +
          std::string(analysis::CallRecordAssembler::kReadableAfterRecord, '5');
      const analysis::CallFacts facts =
          ReadTogetherWithBytesAfter(std::string_view(held).substr(0, record.size()));
      const double read = keyword == keywords[0]   ? facts.connectSeconds
                          : keyword == keywords[1] ? facts.sending
                          : keyword == keywords[2] ? facts.received
                                                   : facts.maxPacket;
      EXPECT_EQ(read, base::NumberValue(base::TextAfter(record, keyword))) << record;
    }
  }
}
#endif

TEST(LeadingNumberTest, ReadsAsNumberValueDoes) {
  const char* texts[] = {"",
                         "x",
                         "30 seconds",
                         "1676\r\n5",
                         " \t 12",
                         "12.5",
                         "13.5x",
                         "-3",
                         "+4",
                         ".5",
                         "&H1F",
                         "&17",
                         "1E3",
                         "2d2",
                         "30 Every",
                         "7350 (2:",
                         "2802, 2:",
                         "1 2 3",
                         "0000000000000000012",
                         "9999999999999999999",
                         "123456789012345",
                         "1234567890123456",
                         "5\x80",
                         "\r\n\r\n9"};
  for (const char* text : texts)
    EXPECT_EQ(analysis::LeadingNumber(text), base::NumberValue(text)) << text;
}

// Figures are read eight characters at a time: every count of leading digits, each followed by
// the characters that end a figure or continue it, with bytes on both sides of the digits.
TEST(LeadingNumberTest, EveryDigitCountAndEndingReadsAsNumberValueDoes) {
  const std::string endings[] = {" bytes",
                                 ", 2:250",
                                 ".5 s",
                                 "E2 x",
                                 "d1  ",
                                 "/ARQ/V42",
                                 ":00 ...",
                                 "\r\n12 more",
                                 " \t\r\n\r\nConnect",
                                 " \r\n.5",
                                 "\r\ne2",
                                 "  D1",
                                 " +1",
                                 " e2 x",
                                 " 7 more",
                                 "\xfa\xff"
                                 "7 later",
                                 "\x2f"
                                 "0\x3a"
                                 "9",
                                 "99999999",
                                 ""};
  const std::string digits = "9081726354637281";
  for (std::size_t count = 0; count <= 12; ++count) {
    for (const std::string& ending : endings) {
      const std::string text = digits.substr(0, count) + ending + "        ";
      EXPECT_EQ(analysis::LeadingNumber(text), base::NumberValue(text)) << text;
    }
  }
}

}  // namespace
}  // namespace tresk
