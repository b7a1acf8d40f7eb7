#include "analysis/call_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/keyword_set.h"
#include "analysis/node_table.h"
#include "base/text.h"
#include "platform/line_map.h"
#include "platform/line_reader.h"
#include "platform/system.h"
#include "test_support.h"

namespace tresk {
namespace {

// Feeds lines (without line ends) and collects the records handed over.
std::vector<std::string> Assemble(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  analysis::CallRecordAssembler assembler([&](std::string_view r) { records.emplace_back(r); });
  for (const std::string& line : lines) assembler.AddLine(line);
  assembler.Finish();
  return records;
}

// Five columns the scan never reads, then the text.
std::string L(const std::string& text) {
  return "12:34" + text;
}

TEST(LineFilterTest, RetainsLinesHoldingAKeywordInAnyCase) {
  struct Case {
    const char* line;
    bool retained;
  };
  const Case cases[] = {
      {"Network Transfer", true},
      {"network transfer", true},
      {"Network  Transfer", false},
      {"xxRemotexx", true},
      {"PENDING", true},
      {"Send OK", true},
      {"Sending 100", true},
      {"Received 5", true},
      {"receive", true},
      {"CONNECT", true},
      {"Connect Time 30", true},
      {"Conn", false},
      {"Sen", false},
      {"", false},
      {"S", false},
      {"modem RING", false},
      {"s\xe9nd", false},
      {"Se\nnd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(analysis::IsRetainedLine(c.line), c.retained) << c.line;
}

TEST(KeywordSetTest, FirstPositionsAgreeWithFindText) {
  const std::vector<std::string_view> keys = {"@", "Connect Time ", "Answering", "ab", "b"};
  const analysis::KeywordSet set{"@", "Connect Time ", "Answering", "ab", "b"};
  const std::string texts[] = {
      "",
      "@",
      "x@",
      "ab",
      "b",
      "aab@b",
      "connect time connect Time @",
      "ANSWERINGab",
      "Answerin",
      "zzzab",
      "\x80\xff@b",
      "Connect Time",  // key longer than what is left
  };
  for (const std::string& text : texts) {
    std::size_t positions[5];
    set.FirstPositions(text, positions);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(positions[k], base::FindText(text, keys[k])) << text << " / " << keys[k];
    }
  }
}

// Both anchorings, with and without the vector test, against FindText: overlapping keys, keys
// sharing their anchor pair, either letter case, keys at the very end, texts shorter and longer
// than one vector, bytes from 0x80 up (never folded), and letters whose bit-5 twins are no letters.
TEST(KeywordSetTest, EveryAnchoringAgreesWithFindText) {
  const std::vector<std::string_view> keys = {"Send",          "Sending ",  "Send OK",
                                              "Receive",       "Received ", "Receive OK",
                                              "Connect Time ", "Connect",   "Answering",
                                              "Max Packet: ",  "Pending",   "Network Transfer",
                                              "\xe9t\xe9"};
  const analysis::KeywordSet rarest{{"Send", "Sending ", "Send OK", "Receive", "Received ",
                                     "Receive OK", "Connect Time ", "Connect", "Answering",
                                     "Max Packet: ", "Pending", "Network Transfer", "\xe9t\xe9"}};
  const analysis::KeywordSet opening{
      {"Send", "Sending ", "Send OK", "Receive", "Received ", "Receive OK", "Connect Time ",
       "Connect", "Answering", "Max Packet: ", "Pending", "Network Transfer", "\xe9t\xe9"},
      analysis::KeywordSet::Anchor::Opening};
  const std::string filler(40, '-');
  const std::string texts[] = {
      "",
      "Sen",
      "Send",
      "SENDING 5",
      "sendin",
      "xxsend ok",
      "Send O",
      "Sending Sending 12 Send OK",
      "receive ok received 7 RECEIVE",
      "connect time 3\r\n5 Connect Time 4",
      "Connec",
      "ANSWERIN answering",
      "max packet:1024 Max Packet: 2048",
      "MAX\x00PACKET: no blank",
      "networktransfer network transfer",
      "\xe9t\xe9 \xc9T\xc9",
      "sEnD" + filler,
      filler + "sEnD",
      filler + "Send",
      filler + "Sen",
      filler.substr(0, 13) + "Pending",
      filler.substr(0, 15) + "ND" + filler + "Sending " + filler + "send ok",
      "S\x05ND SEN\x04 sen\x64 \x13"
      "END nd ND",
      filler + "Answering" + filler + "Connect Time " + filler + "Max Packet: ",
  };
  for (const analysis::KeywordSet* set : {&rarest, &opening}) {
    for (const std::string& text : texts) {
      std::size_t positions[13];
      set->FirstPositions(text, positions);
      bool any = false;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(positions[k], base::FindText(text, keys[k])) << text << " / " << keys[k];
        any = any || positions[k] > 0;
      }
      EXPECT_EQ(set->AnyIn(text), any) << text;
    }
  }
}

TEST(CallRecordTest, Assembly) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"one call with emptied lines",
       {L("*01-07-1993 Connect @12"), L("modem chatter"), L("Connect Time 30"), L("")},
       {"*01-07-1993 Connect @12\r\n\r\nConnect Time 30\r\n"}},
      {"a start line without keyword joins the next call onto the record",
       {L("*01-07-1993 Connect @12"), L("*01-07-1993 call to @13"), L("Sending 5")},
       {"*01-07-1993 Connect @12\r\n\r\nSending 5"}},
      {"lines before the first start are dropped at the start",
       {L("Remote @9"), L("*01-07-1993 Connect @12")},
       {"*01-07-1993 Connect @12"}},
      {"lines of a file without starts are handed over at the end",
       {L("noise"), L("Remote @9"), L("noise"), L("Pending")},
       {"Remote @9\r\n\r\nPending"}},
      {"leading emptied lines add nothing",
       {L("noise"), L("noise"), L("*01-07-1993 Connect @1")},
       {"*01-07-1993 Connect @1"}},
      {"two starts in a row",
       {L("*01-07-1993 Connect @1"), L("*01-07-1993 Connect @2")},
       {"*01-07-1993 Connect @1", "*01-07-1993 Connect @2"}},
      {"records without @ are dropped",
       {L("*01-07-1993 Connect"), L("*01-07-1993 Connect @2"), L("*01-07-1993 Connect")},
       {"*01-07-1993 Connect @2"}},
      {"@ on an emptied line does not count", {L("*01-07-1993 Connect"), L("from @5")}, {}},
      {"@ on any retained line counts",
       {L("*01-07-1993 Connect"), L("x"), L("Remote @5")},
       {"*01-07-1993 Connect\r\n\r\nRemote @5"}},
      {"capital keyword", {L("*01-07-1993 CONNECT @3")}, {"*01-07-1993 CONNECT @3"}},
      {"star only in column six",
       {L("*01-07-1993 Connect @1"), L(" *01-07-1993 Connect @2")},
       {"*01-07-1993 Connect @1\r\n *01-07-1993 Connect @2"}},
      {"the first five characters are dropped, whatever they are",
       {"*****Connect @1", "abc", "abcde", "abcdeSend"},
       {"Connect @1\r\n\r\n\r\nSend"}},
      {"keyword in the dropped columns does not count", {"Send*01-07-1993 @4"}, {}},
      {"no lines", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Assemble(c.lines), c.records) << c.name;
}

// A keyword that ends its line keeps it, wherever the line's end falls in the short-line scan's
// steps; one that is cut off there does not.
TEST(CallRecordTest, AKeywordEndingItsLineKeepsIt) {
  for (std::size_t pad = 0; pad <= 40; ++pad) {
    const std::string kept = std::string(pad, 'x') + "sEnD";
    const std::string cut = std::string(pad, 'x') + "Sen";
    EXPECT_EQ(Assemble({L("*01-07-1993 Remote @1"), L(kept), L(cut)}),
              std::vector<std::string>{"*01-07-1993 Remote @1\r\n" + kept + "\r\n"})
        << pad;
  }
}

// The keyed assembler finds the accumulation's keywords line by line as it filters; what it hands
// over must be what a search of the whole record finds, and the records those of the plain one.
// Lines short and long (the short ones take a path of their own), keywords in any case, sharing
// openings, repeated, at line ends, on emptied lines and before the record's first "@".
TEST(CallRecordTest, KeyedAssemblyFindsWhatASearchOfTheRecordFinds) {
  const std::string filler(150, '-');
  const std::vector<std::string> lines = {
      L("Answering Max Packet: 9 before any start @1"),
      L("*01-07-1993 Connect @12 answering"),
      L("modem Answering Connect Time 5 Send OK"),
      L("RING Answering"),  // emptied: its keyword is not retained
      L("sending 100 Send OK receive ok RECEIVED 7"),
      L("Connect Time 30"),
      L("*01-07-1993 Remote @13"),
      L(filler + "Max Packet: 1024 " + filler + "Send"),
      L("Send O"),
      L("Receive O Sen"),
      L(filler + "receive"),
      L("*01-07-1993 Pending"),
      L("Network Transfer @14 Connect Time"),
      L("Connect Time 7 ANSWERING sendinG 3"),
      L("*01-07-1993 Network Transfer" + filler + "@15 max packet: 5 Received 9 Sending 1"),
      L("Receive OK" + filler),
      L("Send OK"),
  };
  std::vector<std::string> keyedRecords;
  analysis::CallRecordAssembler keyed(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        keyedRecords.emplace_back(record);
        const analysis::RecordKeys searched = analysis::FindRecordKeys(record);
        for (std::size_t k = 0; k < analysis::RecordKeys::kCount; ++k) {
          EXPECT_EQ(keys.position[k], searched.position[k])
              << analysis::RecordKeys::kWords[k] << " in " << record;
        }
      }));
  for (const std::string& line : lines) keyed.AddLine(line);
  keyed.Finish();
  EXPECT_EQ(keyedRecords, Assemble(lines));
  EXPECT_EQ(keyedRecords.size(), 4u);
}

// Lines read from a file, through the reader's map of the keywords' openings on every form of it
// (blocks small and large, so lines are also carried over from block to block and scanned on
// their own): the records and keyword positions of lines given one by one. Keywords and their
// near misses in any case, anywhere in lines of any length, also cut off at a line's end.
TEST(CallRecordTest, EveryScanPathAssemblesWhatTheLinesGiveOneByOne) {
  const std::string_view pieces[] = {"*01-07-1993 ",
                                     "@",
                                     "Connect Time ",
                                     "CONNECT",
                                     "conn",
                                     "answering",
                                     "Answerin",
                                     "SEND OK",
                                     "Send O",
                                     "sending ",
                                     "Sendin",
                                     "receive ok",
                                     "Received ",
                                     "RECEIV",
                                     "Max Packet: ",
                                     "max packet",
                                     "Remote",
                                     "remot",
                                     "PENDING",
                                     "network transfer",
                                     "Network  Transfer",
                                     "12",
                                     " 9 ",
                                     "sec",
                                     "rec",
                                     "con",
                                     "net",
                                     "  ",
                                     "x",
                                     "-----------------------------------"};
  std::vector<std::string> lines;
  uint32_t seed = 1993;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % below;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string line = "12:34";
    if (next(6) == 0) line += "*01-07-1993 ";
    for (uint32_t parts = next(9); parts > 0; --parts) line += pieces[next(std::size(pieces))];
    lines.push_back(line.substr(0, line.size() - next(3)));
  }
  lines.push_back(L("*01-07-1993 Remote @7 " + std::string(200, 'y') + " Send OK Receive OK"));
  lines.push_back(L(std::string(130, 'z') + "Received 5 Sending 6"));

  using Keyed = std::vector<std::pair<std::string, analysis::RecordKeys>>;
  auto keyedAssembler = [](Keyed& into) {
    return analysis::CallRecordAssembler(analysis::CallRecordAssembler::KeyedReceiver(
        [&into](std::string_view record, const analysis::RecordKeys& keys) {
          into.emplace_back(record, keys);
        }));
  };
  Keyed expected;
  {
    analysis::CallRecordAssembler assembler = keyedAssembler(expected);
    for (const std::string& line : lines) assembler.AddLine(line);
    assembler.Finish();
  }
  ASSERT_GT(expected.size(), 100u);
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  testing::TempDir dir;
  testing::WriteFile(dir / "f", file);
  const platform::ScanPath chosen = platform::CurrentScanPath();
  for (const platform::ScanPath path : platform::kScanPaths) {
    if (!platform::UseScanPath(path)) continue;
    for (const std::size_t block : {std::size_t{100}, std::size_t{4096}, std::size_t{1} << 20}) {
      // The reader's lines given one by one, a block's lines at once, or a block's lines up to
      // an offset a few lines on (then one line by Next), as a chunk's reader takes them.
      for (const int how : {0, 1, 2}) {
        const int fd = platform::sys::Open(dir / "f", platform::sys::kReadOnly);
        platform::LineReader reader(fd, block);
        Keyed got;
        analysis::CallRecordAssembler assembler = keyedAssembler(got);
        if (how == 1) {
          assembler.AddLinesOf(reader, "f");
        } else if (how == 2) {
          std::string_view line;
          for (uint64_t step = 0;; step = (step + 37) % 400) {
            EXPECT_TRUE(assembler.AddLinesOfBlockBefore(reader, reader.Position() + step, SIZE_MAX,
                                                        SIZE_MAX));
            if (!reader.Next(line)) break;
            assembler.AddReaderLine(line, reader);
          }
        } else {
          std::string_view line;
          while (reader.Next(line)) assembler.AddReaderLine(line, reader);
        }
        assembler.Finish();
        platform::sys::Close(fd);
        const std::string described = std::string(platform::ScanPathName(path)) + ", block " +
                                      std::to_string(block) +
                                      (how == 1   ? ", by block"
                                       : how == 2 ? ", up to offsets"
                                                  : "");
        ASSERT_EQ(got.size(), expected.size()) << described;
        for (std::size_t r = 0; r < got.size(); ++r) {
          ASSERT_EQ(got[r].first, expected[r].first) << described;
          for (std::size_t k = 0; k < analysis::RecordKeys::kCount; ++k) {
            ASSERT_EQ(got[r].second.position[k], expected[r].second.position[k])
                << described << ": " << analysis::RecordKeys::kWords[k] << " in " << got[r].first;
          }
        }
      }
    }
  }
  platform::UseScanPath(chosen);
}

// The chunked scan cuts a file where OpensCallRecord says a record begins; the assembler must
// begin its records at exactly those lines.
TEST(CallRecordTest, OpensCallRecordIsWhereTheAssemblerBeginsARecord) {
  const std::string lines[] = {
      L("*01-07-1993 Connect @5"),
      L("*01-07-1993 no keyword @5"),
      L("*"),
      L("x*Send"),
      L(" *Send"),
      "*Send",
      "12:3*Send",
      L("*SEND"),
      L("*Sending 5"),
      L("*Max Packet: 5 @6"),
      L("*answering @6"),
      L("*RECEIVE"),
      L("*network transfer"),
  };
  for (const std::string& line : lines) {
    std::vector<std::string> records;
    analysis::CallRecordAssembler assembler([&](std::string_view r) { records.emplace_back(r); });
    assembler.AddLine(L("*01-01-1993 Connect @1"));
    assembler.AddLine(line);
    const bool handedOver = records.size() == 1;
    EXPECT_EQ(analysis::OpensCallRecord(line), handedOver) << line;
  }
}

TEST(CallRecordTest, FinishEmptiesForTheNextFile) {
  std::vector<std::string> records;
  analysis::CallRecordAssembler assembler([&](std::string_view r) { records.emplace_back(r); });
  assembler.AddLine(L("Remote"));
  assembler.Finish();  // no @: nothing
  assembler.AddLine(L("Remote @1"));
  assembler.Finish();
  assembler.AddLine(L("Remote"));
  assembler.Finish();  // the @ of the earlier file does not carry over
  EXPECT_EQ(records, std::vector<std::string>{"Remote @1"});
  EXPECT_TRUE(assembler.record().empty());
}

// A record of tens of megabytes: every byte is copied once into the record, the storage grows
// geometrically (a logarithmic number of growths, capacity under twice the size), and the record
// is searched for "@" line by line, not as a whole after every line.
TEST(CallRecordTest, LongRecordGrowsGeometricallyAndIsHandedOverWhole) {
  const std::string detail = L(std::string(90, 'x') + " Send");
  const std::size_t lines = 400000;  // about 38 MB of record
  std::size_t handedSize = 0;
  std::size_t handed = 0;
  std::size_t maxGrowths = 0;
  std::size_t capacity = 0;
  analysis::CallRecordAssembler* self = nullptr;
  analysis::CallRecordAssembler assembler([&](std::string_view r) {
    if (++handed > 1) return;
    handedSize = r.size();
    maxGrowths = self->buffer().growths();
    capacity = self->buffer().capacity();
  });
  self = &assembler;
  assembler.AddLine(L("*01-07-1993 Connect @12"));
  for (std::size_t i = 0; i < lines; ++i) assembler.AddLine(detail);
  assembler.AddLine(L("*01-07-1993 Connect @13"));
  assembler.Finish();
  const std::size_t expected = 23 + lines * (2 + detail.size() - 5);
  EXPECT_EQ(handed, 2u);
  EXPECT_EQ(handedSize, expected);
  EXPECT_LE(maxGrowths, 40u);
  EXPECT_GE(capacity, expected);
  EXPECT_LT(capacity, 2 * expected);
}

}  // namespace
}  // namespace tresk
