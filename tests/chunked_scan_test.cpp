#include "analysis/chunked_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "analysis/day_scan.h"
#include "analysis/node_table.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/line_reader.h"
#include "test_support.h"

namespace tresk {
namespace {

using tresk::testing::TempDir;
using tresk::testing::WriteFile;

// The table one reader of the whole file builds: the reference.
analysis::NodeTableRows ReadWhole(const platform::DosFile& day) {
  analysis::NodeTableRows table;
  platform::TextFileLines file = day.LinesFrom(0, 7);
  analysis::CallRecordAssembler assembler(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        analysis::AddCallRecord(table, record, keys);
      }));
  std::string_view line;
  while (file.lines().Next(line)) assembler.AddReaderLine(line);
  assembler.Finish();
  return table;
}

std::string Differences(const analysis::NodeTableRows& a, const analysis::NodeTableRows& b) {
  if (a.nodeCount() != b.nodeCount()) {
    return "rows " + std::to_string(a.nodeCount()) + " and " + std::to_string(b.nodeCount());
  }
  for (std::size_t row = 1; row <= a.nodeCount(); ++row) {
    const analysis::NodeStats& x = a[row];
    const analysis::NodeStats& y = b[row];
    const bool same =
        std::bit_cast<uint64_t>(x.nodeKey) == std::bit_cast<uint64_t>(y.nodeKey) &&
        x.node == y.node && x.daysCovered == y.daysCovered && x.lastCall == y.lastCall &&
        std::bit_cast<uint64_t>(x.kbSent) == std::bit_cast<uint64_t>(y.kbSent) &&
        std::bit_cast<uint64_t>(x.kbReceived) == std::bit_cast<uint64_t>(y.kbReceived) &&
        x.connectSeconds == y.connectSeconds && x.calls == y.calls && x.failures == y.failures &&
        x.outboundSeconds == y.outboundSeconds && x.maxPacket == y.maxPacket;
    if (!same) return "row " + std::to_string(row);
  }
  return "";
}

// A day file of calls, chatter and oddities: lines of every kind of line end, lines shorter
// than the dropped columns, start lines without a keyword, "@" on dropped and on kept lines,
// figures with fractions, lines before the first call.
std::string DayText(uint32_t seed, std::size_t lines) {
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % range;
  };
  const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line;
    switch (next(14)) {
      case 0:
      case 1:
        line = "11:11*12-2" + std::to_string(next(10)) + "-2026 Network Transfer with @" +
               std::to_string(next(40));
        break;
      case 2:
        line = "05:09*12-21-2026 Answering Remote @" + std::to_string(next(40));
        break;
      case 3:
        line = "05:09*12-21-2026 call to @" + std::to_string(next(40));  // no keyword
        break;
      case 4:
        line = " 774  Sending " + std::to_string(next(100000)) + " bytes";
        break;
      case 5:
        line = "11:11 Send OK, 1233 cps";
        break;
      case 6:
        line = " 574  received " + std::to_string(next(100000)) + "." + std::to_string(next(10));
        break;
      case 7:
        line = " 850  Receive OK";
        break;
      case 8:
        line = "11:11 Connect Time " + std::to_string(next(3000)) + ".5 seconds";
        break;
      case 9:
        line = "  13  Remote options: Max Packet: " + std::to_string(next(9000)) + " bytes";
        break;
      case 10:
        line = " 331  RING from @7";  // chatter: dropped, its @ with it
        break;
      case 11:
        line = std::string(next(7), 'x');  // short, or just past the dropped columns
        break;
      case 12:
        line = "11:11 " + std::string(next(200), '-') + " connect";
        break;
      default:
        line = "";
        break;
    }
    text += line;
    text += ends[next(6)];
  }
  return text;
}

// Chunks of every size down to one byte, so that chunks begin inside lines, on line ends, between
// the two halves of a CR LF and inside records; with one worker and several, and read blocks as
// small as one byte.
TEST(ChunkedScanTest, GivesTheTableOfOneReader) {
  TempDir dir;
  const auto path = dir / "NETLOG26.355";
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::string text = DayText(seed, 20 + 8 * seed);
    if (seed % 4 == 0) text.insert(text.size() / 2, 1, '\x1a');   // the text ends mid-file
    if (seed % 6 == 0) text.insert(0, "*****Connect no at\r\n");  // a record without @ first
    // Kept lines before the first call, with an @: a record that is handed over only when no
    // call follows it.
    if (seed % 3 == 0) text.insert(0, " 331  Remote @9\r\n 12   RING\r\n");
    WriteFile(path, text);
    platform::DosFile file = files.Open("C:\\NETLOG26.355", {platform::OpenMode::Input}, 2);
    const analysis::NodeTableRows expected = ReadWhole(file);
    ASSERT_GT(expected.nodeCount(), 0u) << seed;
    // Tiny chunks start a worker's reading at nearly every byte; tiny read blocks cut every
    // line. Together they would take minutes, so each goes with ordinary sizes of the other.
    // The last ones leave long lines and records, or chunks of many calls, to one reader,
    // which takes over wherever a worker meets the first of them.
    const analysis::ChunkPlan plans[] = {{1, 3, 4096},
                                         {2, 1, 4096},
                                         {3, 3, 4096},
                                         {7, 3, 4096},
                                         {40, 1, 1},
                                         {40, 3, 5},
                                         {333, 3, 1},
                                         {333, 1, 4096},
                                         {7, 3, 4096, 150},
                                         {40, 3, 16, 60, 400},
                                         {333, 2, 4096, 1 << 20, 300},
                                         {64, 3, 8, 100, 1 << 20},
                                         {40, 3, 4096, 1 << 20, 2 << 20, 1},
                                         {333, 2, 4096, 1 << 20, 2 << 20, 3},
                                         // Chunks that shrink towards the end, down to one byte.
                                         {333, 3, 4096, 1 << 20, 2 << 20, 1 << 16, 1},
                                         {64, 7, 5, 1 << 20, 2 << 20, 1 << 16, 2},
                                         // Past a chunk's end, blocks of a byte or a few.
                                         {40, 3, 4096, 1 << 20, 2 << 20, 1 << 16, 40, 1},
                                         {333, 3, 64, 1 << 20, 2 << 20, 1 << 16, 333, 7}};
    for (const analysis::ChunkPlan& plan : plans) {
      analysis::NodeTableRows table;
      ASSERT_TRUE(analysis::ScanDayFileInChunks(file, table, plan));
      EXPECT_EQ(Differences(table, expected), "")
          << "seed " << seed << ", chunk " << plan.chunkSize << ", workers " << plan.workers
          << ", block " << plan.lineBlock << ", longest " << plan.maxLine << " / " << plan.maxRecord
          << ", calls " << plan.maxCalls << ", smallest " << plan.smallestChunk << ", after "
          << plan.afterEndBlock;
    }
  }
}

// One reader's fold of a whole file reads its calls' figures together where the processor can:
// the same table as the figures read one by one.
TEST(ChunkedScanTest, OneReadersFoldGivesTheSameTableWhicheverWayItReadsFigures) {
  TempDir dir;
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  // Nodes of every kind among the usual ones, each more than once: neighbours, at both ends of 16
  // bits and beyond, negative, not whole, not plain.
  std::string text = DayText(5, 3000);
  const char* nodes[] = {"0",  "1",   "2",   "32766", "32767",  "32768", "1234567",
                         "-3", "7.5", "+12", "12",    "040000", "40000"};
  for (std::size_t call = 0; call < 3 * std::size(nodes); ++call) {
    const std::string node = nodes[(call * 5) % std::size(nodes)];
    text += "11:11*12-21-2026 Network Transfer with @" + node +
            " x\r\n11:11 Send OK Receive OK Sending 12 Received 34 Connect Time 5\r\n" +
            DayText(static_cast<uint32_t>(call), 20);
  }
  // A node whose connect time is held at the end of 64 bits before its plain figures are added.
  for (const char* seconds : {"1E19", "3", "5", "2.5", "7"}) {
    text += "11:11*12-21-2026 Network Transfer with @9 x\r\n11:11 Connect Time " +
            std::string(seconds) + " seconds\r\n";
  }
  WriteFile(dir / "NETLOG26.355", text);
  platform::DosFile file = files.Open("C:\\NETLOG26.355", {platform::OpenMode::Input}, 2);
  const analysis::FigurePath chosen = analysis::CurrentFigurePath();
  ASSERT_TRUE(analysis::UseFigurePath(analysis::FigurePath::kOneByOne));
  const analysis::NodeTableRows expected = ReadWhole(file);
  ASSERT_GT(expected.nodeCount(), 0u);
  for (const analysis::FigurePath path :
       {analysis::FigurePath::kOneByOne, analysis::FigurePath::kTogether}) {
    if (!analysis::UseFigurePath(path)) continue;
    analysis::NodeTableRows table;
    analysis::FoldDayFileLines(file.LinesFrom(0).lines(), file.name(), table);
    EXPECT_EQ(Differences(table, expected), "") << (path == analysis::FigurePath::kTogether);
  }
  analysis::UseFigurePath(chosen);
}

// A file without any call start is one record, handed over at its end; a file too small to
// share out is left to the caller.
TEST(ChunkedScanTest, AFileWithoutCallStartsAndASmallFile) {
  TempDir dir;
  const auto path = dir / "NETLOG26.355";
  WriteFile(path, "11:11 Remote @12\r\n 331  RING\r\n11:11 Connect Time 30\r\n11:11 Send OK\r\n");
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  platform::DosFile file = files.Open("C:\\NETLOG26.355", {platform::OpenMode::Input}, 2);
  const analysis::NodeTableRows expected = ReadWhole(file);
  ASSERT_EQ(expected.nodeCount(), 1u);
  analysis::NodeTableRows table;
  ASSERT_TRUE(analysis::ScanDayFileInChunks(file, table, analysis::ChunkPlan{4, 2, 3}));
  EXPECT_EQ(Differences(table, expected), "");

  analysis::NodeTableRows untouched;
  EXPECT_FALSE(
      analysis::ScanDayFileInChunks(file, untouched, analysis::ChunkPlan{1 << 20, 2, 4096}));
  EXPECT_FALSE(analysis::ScanDayFileInChunks(file, untouched, analysis::ChunkPlan{4, 0, 4096}));
  EXPECT_EQ(untouched.nodeCount(), 0u);
}

// Several day files read by one set of workers, folded file after file into one table: the
// table of one reader reading them in turn, every node's figures summed in the same order and
// its row where its first call puts it. Files of the plan that the caller does not fold are
// passed over, a file opened that is not the one planned (here: found elsewhere) is read as it
// is, a file that a worker leaves to one reader (its long line) hands the later files to
// workers anew, and a file not planned is folded between the others.
TEST(ChunkedScanTest, AWindowOfFilesGivesTheTableOfOneReaderOfEach) {
  TempDir dir;
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  const std::string names[] = {"NETLOG26.351", "NETLOG26.352", "NETLOG26.353",
                               "NETLOG26.354", "NETLOG26.355", "NETLOG26.356"};
  constexpr std::size_t kNotPlanned = 5;
  std::vector<analysis::PlannedDayFile> planned;
  for (uint32_t i = 0; i < 6; ++i) {
    std::string text = DayText(30 + i, i == kNotPlanned ? 60 : 300);
    if (i == 1) text.insert(text.size() / 3, 1, '\x1a');  // the text ends early
    if (i == 3) text.insert(text.size() / 2, std::string(500, 'y') + "\r\n");  // too long a line
    WriteFile(dir / names[i], text);
    if (i != kNotPlanned) planned.push_back({"C:\\" + names[i], dir / names[i], text.size()});
  }
  // What the third file was planned as is not what is opened under its name.
  WriteFile(dir / "ELSEWHERE", DayText(77, 200));
  planned[2].path = dir / "ELSEWHERE";
  struct Case {
    std::vector<std::size_t> folded;  // the files the caller opens and folds, in order
    analysis::ChunkPlan plan;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, {300, 3, 64, 400}},
      {{0, 5, 1, 2, 3, 4, 5}, {7, 4, 5, 400}},
      {{0, 1, 2, 5, 3, 4}, {1000, 1, 4096, 400}},
      {{1, 3}, {300, 3, 64, 400}},
      {{5, 0, 4}, {41, 2, 16, 400}},
      {{2}, {300, 3, 64, 400}},
      {{}, {300, 3, 64, 400}},
  };
  for (const Case& c : cases) {
    analysis::NodeTableRows expected;
    analysis::NodeTableRows table;
    {
      analysis::DayWindowScan window(planned, 0, c.plan);
      for (std::size_t index : c.folded) {
        platform::DosFile file = files.Open("C:\\" + names[index], {platform::OpenMode::Input}, 2);
        analysis::FoldDayFileLines(file.LinesFrom(0).lines(), file.name(), expected);
        if (index == kNotPlanned) {
          window.FoldOther(file);
        } else {
          window.Fold(index, file);
        }
      }
      table = window.Table();
    }
    if (!c.folded.empty()) {
      ASSERT_GT(expected.nodeCount(), 0u);
    }
    EXPECT_EQ(Differences(table, expected), "")
        << c.folded.size() << " files folded, chunk " << c.plan.chunkSize << ", workers "
        << c.plan.workers;
  }
}

// A day file scanned by workers that run out of descriptors or memory: the first `opens`
// readers a worker asks for open, the rest do not (as with "Too many open files"), and the
// holder of the chunk numbered `noMemoryAt` cannot be had. The rest of the file is then left to
// one reader, through a descriptor of its own or the file's own.
class StarvedDayScan : public analysis::ChunkedScan {
 public:
  StarvedDayScan(platform::DosFile& file, analysis::NodeTableRows& table, int opens, int noMemoryAt)
      : file_(file), table_(table), name_(file.name()), opens_(opens), noMemoryAt_(noMemoryAt) {}
  const std::string& dosName() const override { return name_; }
  uint64_t length() const override { return static_cast<uint64_t>(file_.Length()); }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    if (opens_-- <= 0) return platform::TextFileLines("no such file here", 0, blockSize);
    return file_.LinesFrom(offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return file_.TextInput(); }
  std::unique_ptr<analysis::ChunkRecords> NewChunk() const override {
    if (chunks_++ == noMemoryAt_) throw std::bad_alloc();
    return std::make_unique<Facts>(table_);
  }
  void FoldRest(platform::LineReader& lines) override {
    analysis::FoldDayFileLines(lines, name_, table_);
  }

 private:
  struct Facts : analysis::ChunkRecords {
    explicit Facts(analysis::NodeTableRows& into) : table(into) {}
    void Add(std::string_view record, const analysis::RecordKeys& keys, std::string_view) override {
      facts.push_back(analysis::ReadCallFacts(record, keys));
    }
    std::size_t size() const override { return facts.size(); }
    void Fold() override {
      for (const analysis::CallFacts& call : facts) analysis::AddCallFacts(table, call);
    }
    analysis::NodeTableRows& table;
    std::vector<analysis::CallFacts> facts;
  };
  platform::DosFile& file_;
  analysis::NodeTableRows& table_;
  const std::string name_;
  mutable std::atomic<int> opens_;
  mutable std::atomic<int> chunks_{0};
  const int noMemoryAt_;
};

TEST(ChunkedScanTest, WorkersWithoutDescriptorsOrMemoryLeaveTheRestToOneReader) {
  TempDir dir;
  WriteFile(dir / "NETLOG26.355", DayText(5, 400));
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  struct Case {
    int opens;
    int noMemoryAt;
  };
  // None opens, so the file's own reader reads it all; some open, then the file's own reader
  // is moved on to the first record not folded; a worker's chunk finds no memory, and the one
  // reader opens a descriptor of its own.
  const Case cases[] = {{0, -1}, {1, -1}, {3, -1}, {9, -1}, {1000, 0}, {1000, 4}, {5, 2}};
  for (const Case& c : cases) {
    for (unsigned workers : {1u, 4u}) {
      platform::DosFile file = files.Open("C:\\NETLOG26.355", {platform::OpenMode::Input}, 2);
      const analysis::NodeTableRows expected = ReadWhole(file);
      ASSERT_GT(expected.nodeCount(), 0u);
      analysis::NodeTableRows table;
      StarvedDayScan scan(file, table, c.opens, c.noMemoryAt);
      analysis::ChunkPlan plan{300, workers, 64};
      ASSERT_TRUE(analysis::ScanInChunks(scan, plan));
      EXPECT_EQ(Differences(table, expected), "") << c.opens << " opens, no memory at chunk "
                                                  << c.noMemoryAt << ", " << workers << " workers";
    }
  }
}

// What the chunks a day file's workers handed over held, noted as each is folded, and where one
// reader took the rest over.
struct FoldedChunks {
  std::size_t chunks = 0;
  std::size_t mostCalls = 0;
  std::size_t longestRecord = 0;
  std::vector<uint64_t> takenOverAt;
};

class WatchedDayScan : public analysis::ChunkedScan {
 public:
  WatchedDayScan(platform::DosFile& file, analysis::NodeTableRows& table, FoldedChunks& folded)
      : file_(file), table_(table), folded_(folded), name_(file.name()) {}
  const std::string& dosName() const override { return name_; }
  uint64_t length() const override { return static_cast<uint64_t>(file_.Length()); }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    return file_.LinesFrom(offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return file_.TextInput(); }
  std::unique_ptr<analysis::ChunkRecords> NewChunk() const override {
    return std::make_unique<Facts>(table_, folded_);
  }
  void FoldRest(platform::LineReader& lines) override {
    folded_.takenOverAt.push_back(lines.Position());
    analysis::FoldDayFileLines(lines, name_, table_);
  }

 private:
  struct Facts : analysis::ChunkRecords {
    Facts(analysis::NodeTableRows& into, FoldedChunks& noted) : table(into), folded(noted) {}
    void Add(std::string_view record, const analysis::RecordKeys& keys, std::string_view) override {
      longest = std::max(longest, record.size());
      facts.push_back(analysis::ReadCallFacts(record, keys));
    }
    std::size_t size() const override { return facts.size(); }
    void Fold() override {
      ++folded.chunks;
      folded.mostCalls = std::max(folded.mostCalls, facts.size());
      folded.longestRecord = std::max(folded.longestRecord, longest);
      for (const analysis::CallFacts& call : facts) analysis::AddCallFacts(table, call);
    }
    analysis::NodeTableRows& table;
    FoldedChunks& folded;
    std::vector<analysis::CallFacts> facts;
    std::size_t longest = 0;
  };
  platform::DosFile& file_;
  analysis::NodeTableRows& table_;
  FoldedChunks& folded_;
  const std::string name_;
};

// The limits on a worker's record and on a chunk's calls bound only its memory, so the table
// alone does not show whether they hold: what the folded chunks held does. Ordinary calls come
// first, a few to a chunk, then what passes a limit: calls of one line each, many to a chunk, or
// one call of many lines. No chunk a worker hands over holds more than the limits allow (the
// record a chunk's last line hands over is past the last check: one call more), and one reader
// takes over no later than where the trouble begins.
TEST(ChunkedScanTest, WorkersLeaveWhatPassesTheirLimitsToOneReader) {
  TempDir dir;
  platform::DosFileSystem files;
  files.MapDrive('C', dir.path());
  std::string ordinary;
  for (int call = 0; call < 40; ++call) {
    ordinary += "11:11*12-21-2026 Network Transfer with @" + std::to_string(call % 7) + "\r\n";
    for (int line = 0; line < 5; ++line) ordinary += " 774  Sending 4096 bytes\r\n";
    ordinary += "11:11 Connect Time 30.5 seconds\r\n";
  }
  // Calls of one 40-byte line after ordinary calls of a whole number of such lines, so the ends
  // of the chunks of 400 bytes fall on line starts: no line there is looked at on its own.
  ASSERT_EQ(ordinary.size() % 40, 0u);
  std::string shortCalls;
  for (int call = 0; call < 60; ++call) {
    shortCalls += "11:11*12-21-2026 Remote call, node: @" + std::to_string(call % 5) + "\r\n";
  }
  std::string longCall = "11:11*12-21-2026 Remote @3\r\n";
  for (int line = 0; line < 60; ++line) longCall += " 850  Receive OK\r\n";
  struct Case {
    const char* what;
    std::string trouble;
    analysis::ChunkPlan plan;
  };
  // Blocks of one byte carry every line over a block's end, so each is taken on its own; in
  // large blocks the lines of a chunk are taken at once, and a chunk larger than the record
  // limit has a record pass it before the chunk's end.
  const Case cases[] = {
      {"many calls, lines one by one", shortCalls + ordinary, {400, 3, 1, 1 << 20, 2 << 20, 3}},
      {"many calls, a block's at once", shortCalls + ordinary, {400, 3, 4096, 1 << 20, 2 << 20, 3}},
      {"a long record, lines one by one", longCall + ordinary, {400, 3, 1, 1 << 20, 500}},
      {"a long record, a block's at once", longCall + ordinary, {2000, 3, 4096, 1 << 20, 500}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "NETLOG26.355", ordinary + c.trouble);
    platform::DosFile file = files.Open("C:\\NETLOG26.355", {platform::OpenMode::Input}, 2);
    const analysis::NodeTableRows expected = ReadWhole(file);
    analysis::NodeTableRows table;
    FoldedChunks folded;
    WatchedDayScan scan(file, table, folded);
    ASSERT_TRUE(analysis::ScanInChunks(scan, c.plan)) << c.what;
    EXPECT_EQ(Differences(table, expected), "") << c.what;
    EXPECT_GT(folded.chunks, 0u) << c.what;
    EXPECT_LE(folded.mostCalls, c.plan.maxCalls + 1) << c.what;
    EXPECT_LE(folded.longestRecord, c.plan.maxRecord) << c.what;
    EXPECT_EQ(folded.takenOverAt.size(), 1u) << c.what;
    for (uint64_t at : folded.takenOverAt) EXPECT_LE(at, ordinary.size()) << c.what;
  }
}

}  // namespace
}  // namespace tresk
