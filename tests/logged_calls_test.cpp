// Call records with the host's own lines: where each call starts, every line of it (also those
// the filter empties), the bounds with their cut, and the last word of a record.

#include "analysis/logged_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tresk::analysis {
namespace {

struct Seen {
  std::string record;
  uint64_t startLine;
  std::string lines;
  uint64_t linesCut;
};

std::vector<Seen> Read(const std::vector<std::string>& fileLines, bool keepLines = true) {
  std::vector<Seen> seen;
  LoggedCallReader reader(
      [&](const LoggedCall& call) {
        seen.push_back(
            {std::string(call.record), call.startLine, std::string(call.lines), call.linesCut});
      },
      keepLines);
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

TEST(LoggedCallsTest, TheLastRecordLineIsTheLastWithMoreThanBlanks) {
  EXPECT_EQ(LastRecordLine("*12-20-2026 @12\r\n  Send OK\r\n  Connect Time 40\r\n\r\n   "),
            "  Connect Time 40");
  EXPECT_EQ(LastRecordLine("*12-20-2026 @12"), "*12-20-2026 @12");
  EXPECT_EQ(LastRecordLine("\r\n\r\n"), "");
}

}  // namespace
}  // namespace tresk::analysis
