// Call records with the host's own lines: where each call starts, every line of it (also those
// the filter empties), the bounds with their cut, and the last word of a record.

#include "analysis/logged_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_map.h"
#include "platform/line_reader.h"
#include "platform/system.h"
#include "test_support.h"

namespace tresk::analysis {
namespace {

struct Seen {
  std::string record;
  uint64_t startLine;
  std::string lines;
  uint64_t linesCut;
};

LoggedCallReader::Receiver Into(std::vector<Seen>& seen) {
  return [&seen](const LoggedCall& call) {
    seen.push_back(
        {std::string(call.record), call.startLine, std::string(call.lines), call.linesCut});
  };
}

bool operator==(const Seen& a, const Seen& b) {
  return a.record == b.record && a.startLine == b.startLine && a.lines == b.lines &&
         a.linesCut == b.linesCut;
}

std::vector<Seen> Read(const std::vector<std::string>& fileLines, bool keepLines = true) {
  std::vector<Seen> seen;
  LoggedCallReader reader(Into(seen), keepLines);
  for (const std::string& line : fileLines) {
    // As LineReader gives lines: readable bytes after them.
    std::string padded = line + std::string(64, '\0');
    reader.AddReaderLine(std::string_view(padded).substr(0, line.size()));
  }
  reader.Finish();
  return seen;
}

TEST(LoggedCallsTest, EachCallWithItsStartLineAndAllItsLines) {
  const std::vector<std::string> file = {
      "09:00  Host started, @ nowhere",  // before the first call: dropped there
      "10:00*12-20-2026 Network Transfer: Calling @12",
      "10:00  Modem: ATZ",  // emptied in the record, kept in the lines
      "10:00  Connect Time 30",
      "10:05*12-20-2026 no keyword, so no new call @7",
      "10:10*12-20-2026 Network Transfer: Answering @45",
  };
  const std::vector<Seen> calls = Read(file);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].startLine, 2u);
  EXPECT_EQ(calls[0].lines, file[1] + "\n" + file[2] + "\n" + file[3] + "\n" + file[4] + "\n");
  EXPECT_EQ(calls[0].record.find("ATZ"), std::string::npos);
  EXPECT_EQ(calls[1].startLine, 6u);
  EXPECT_EQ(calls[1].lines, file[5] + "\n");
  EXPECT_EQ(calls[0].linesCut, 0u);

  // Without keeping lines only the start lines are followed; a next file counts from 1 again.
  const std::vector<Seen> bare = Read(file, false);
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[1].startLine, 6u);
  EXPECT_TRUE(bare[1].lines.empty());
}

TEST(LoggedCallsTest, LinesAreKeptWithinTheirBoundsAndTheRestCounted) {
  const std::string start = "10:00*12-20-2026 Network Transfer: Calling @12";
  struct Case {
    std::size_t lines;
    std::size_t lineLength;
    std::size_t kept;  // whole lines kept, the start line included
    uint64_t cut;
  };
  // 60 lines in all: 50 kept. Lines of 1000 bytes: the ninth meets 8 KiB, is cut and ends it.
  for (const Case& c : {Case{59, 20, 50, 10}, Case{20, 1000, 9, 12}, Case{3, 20, 4, 0}}) {
    std::vector<std::string> file = {start};
    for (std::size_t i = 0; i < c.lines; ++i) file.push_back(std::string(c.lineLength, 'x'));
    const std::vector<Seen> calls = Read(file);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].linesCut, c.cut) << c.lines << " lines of " << c.lineLength;
    EXPECT_LE(calls[0].lines.size(), kMostKeptBytes);
    const auto lineEnds =
        static_cast<std::size_t>(std::count(calls[0].lines.begin(), calls[0].lines.end(), '\n'));
    EXPECT_EQ(lineEnds, c.kept + (c.cut > 0 && c.lineLength > 100 ? 1 : 0));
  }
  EXPECT_EQ(CutMark(12), "[12 more lines of this call not shown]");
}

// A file's lines taken a block at once, on every scan path, with blocks small and large (so lines
// are carried over from block to block), whole or up to a line's start: each call with the start
// line and the lines that giving the lines one by one gives.
TEST(LoggedCallsTest, ABlockAtOnceFollowsTheLinesAsOneByOne) {
  const std::vector<std::string> shapes = {
      "10:00*12-20-2026 Network Transfer: Calling @12",
      "10:01  Modem: ATZ",
      "10:02  Connect Time 30 Send OK",
      "10:03*12-20-2026 no keyword, so no new call @7",
      "10:04  " + std::string(150, 'x') + " Receive OK",
      "1",
      "",
      "10:05*12-20-2026 Remote @45 " + std::string(300, 'y'),
  };
  std::vector<std::string> lines;
  std::string file;
  std::vector<uint64_t> starts;  // of each line in the file
  for (std::size_t i = 0; i < 600; ++i) {
    lines.push_back(shapes[(i * 7 + i / 5) % shapes.size()]);
    starts.push_back(file.size());
    file += lines.back() + (i % 3 == 0 ? "\n" : "\r\n");
  }
  testing::TempDir dir;
  testing::WriteFile(dir / "f", file);
  const platform::ScanPath chosen = platform::CurrentScanPath();
  for (const platform::ScanPath path : platform::kScanPaths) {
    if (!platform::UseScanPath(path)) continue;
    for (const std::size_t block : {std::size_t{100}, std::size_t{4096}, std::size_t{1} << 20}) {
      for (const std::size_t taken : {lines.size(), std::size_t{333}}) {
        for (const bool keep : {true, false}) {
          std::vector<Seen> expected;
          {
            LoggedCallReader one(Into(expected), keep);
            for (std::size_t i = 0; i < taken; ++i) {
              const std::string padded = lines[i] + std::string(64, '\0');
              one.AddReaderLine(std::string_view(padded).substr(0, lines[i].size()));
            }
            one.Finish();
          }
          const int fd = platform::sys::Open(dir / "f", platform::sys::kReadOnly);
          std::vector<Seen> got;
          {
            platform::LineReader reader(fd, block);
            LoggedCallReader blocks(Into(got), keep);
            if (taken == lines.size()) {
              blocks.AddLinesOf(reader, "f");
            } else {
              blocks.AddLinesOf(reader, "f", starts[taken]);
            }
            blocks.Finish();
          }
          platform::sys::Close(fd);
          ASSERT_GT(expected.size(), 50u);
          EXPECT_EQ(got, expected) << platform::ScanPathName(path) << ", block " << block
                                   << ", lines " << taken << (keep ? ", kept" : "");
        }
      }
    }
  }
  platform::UseScanPath(chosen);
}

TEST(LoggedCallsTest, TheLastRecordLineIsTheLastWithMoreThanBlanks) {
  EXPECT_EQ(LastRecordLine("*12-20-2026 @12\r\n  Send OK\r\n  Connect Time 40\r\n\r\n   "),
            "  Connect Time 40");
  EXPECT_EQ(LastRecordLine("*12-20-2026 @12"), "*12-20-2026 @12");
  EXPECT_EQ(LastRecordLine("\r\n\r\n"), "");
}

}  // namespace
}  // namespace tresk::analysis
