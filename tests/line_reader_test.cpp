#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/line_map.h"
#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

// The lines of bytes read by Next; a block's lines taken at once, then the next by Next, must
// give the same.
std::vector<std::string> Lines(const std::string& bytes, std::size_t blockSize) {
  testing::TempDir dir;
  testing::WriteFile(dir / "f", bytes);
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;  // each line's offset in the file
  std::string_view line;
  int fd = sys::Open(dir / "f", sys::kReadOnly);
  {
    LineReader reader(fd, blockSize);
    while (!reader.AtEnd()) {
      starts.push_back(reader.Position());
      EXPECT_TRUE(reader.Next(line));
      lines.emplace_back(line);
    }
    EXPECT_FALSE(reader.Next(line));
  }
  sys::Close(fd);
  fd = sys::Open(dir / "f", sys::kReadOnly);
  std::vector<std::string> taken;
  {
    LineReader reader(fd, blockSize);
    do {
      reader.TakeLinesOfBlock([&](std::string_view held) { taken.emplace_back(held); });
    } while (reader.Next(line) && (taken.emplace_back(line), true));
  }
  sys::Close(fd);
  EXPECT_EQ(taken, lines) << "taken a block at a time, block " << blockSize;
  // Stopped before a line that starts at the offset, just after it, or by onLine after one line.
  fd = sys::Open(dir / "f", sys::kReadOnly);
  taken.clear();
  {
    LineReader reader(fd, blockSize);
    for (unsigned round = 0;; ++round) {
      const uint64_t until = reader.Position() + round % 3;
      const bool once = round % 4 == 3;
      const std::size_t before = taken.size();
      const bool went = reader.TakeLinesOfBlockBefore(until, [&](std::string_view held) {
        if (taken.size() < starts.size()) {
          EXPECT_LT(starts[taken.size()], until) << held;
        }
        taken.emplace_back(held);
        return !once;
      });
      EXPECT_EQ(went, !(once && taken.size() > before));
      EXPECT_LE(taken.size(), before + round % 3) << "lines are a byte or more apart";
      if (taken.size() < starts.size()) {
        EXPECT_EQ(reader.Position(), starts[taken.size()]);
      }
      if (!reader.Next(line)) break;
      taken.emplace_back(line);
    }
  }
  sys::Close(fd);
  EXPECT_EQ(taken, lines) << "taken up to an offset, block " << blockSize;
  return lines;
}

using L = std::vector<std::string>;

TEST(LineReader, LineEndsAndEndOfText) {
  const std::pair<std::string, L> cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\nd",
       {"a", "b"}},
      {"\x1a"
       "abc",
       {}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  // Every block size, so that each line end also falls on a block boundary.
  for (const auto& [bytes, expected] : cases) {
    for (std::size_t block = 1; block <= 8; ++block) {
      EXPECT_EQ(Lines(bytes, block), expected) << bytes << " block " << block;
    }
  }
}

// A CR LF pair whose CR ends one 64-byte word of the block's map and whose LF opens the next,
// after a line before it in the block: one line end.
TEST(LineReader, LineEndAcrossTheMapsWords) {
  for (std::size_t length = 58; length <= 62; ++length) {
    const std::string line(length, 'a');
    EXPECT_EQ(Lines("x\r\n" + line + "\r\nb\r\n", 4096), (L{"x", line, "b"})) << length;
  }
}

TEST(LineReader, LongLineAcrossManyBlocks) {
  const std::string longLine(100000, 'x');
  EXPECT_EQ(Lines(longLine + "\r\nshort\r\n" + longLine, 4096), (L{longLine, "short", longLine}));
}

// The reader's block is sized to the file when it opens it; a file that grows afterwards (a log
// the host appends to) is still read to its end.
TEST(LineReader, FileThatGrowsAfterOpening) {
  testing::TempDir dir;
  testing::WriteFile(dir / "f", "first\r\n");
  const int fd = sys::Open(dir / "f", sys::kReadOnly);
  LineReader reader(fd);
  const std::string more(20000, 'y');
  testing::WriteFile(dir / "f", "first\r\n" + more + "\r\nlast\r\n");
  L lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  sys::Close(fd);
  EXPECT_EQ(lines, (L{"first", more, "last"}));
}

// Lines as DOS text input splits them, one byte at a time: the model the reader must match.
L SplitLines(const std::string& bytes) {
  L lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// Lines of every length up to two map words, each starting at every place of a byte of the map
// (the windows the reader looks through begin at the byte of a line's start, so a line that ends
// just past the window is found on), with every kind of line end; blocks of sizes that cut words
// and lines anywhere, and an end-of-text mark at several places.
TEST(LineReader, EveryLineLengthAndPlaceAgreesWithAByteSplit) {
  std::string text;
  const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
  uint32_t seed = 1993;
  for (std::size_t length = 0; length <= 130; ++length) {
    for (std::size_t e = 0; e < 8; ++e) {
      while (text.size() % 8 != e) text += '\n';
      for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245 + 12345;
        text += static_cast<char>('a' + (seed >> 16) % 26);
      }
      text += ends[(length + e) % 4];
    }
  }
  for (const std::size_t mark : {std::string::npos, text.size() / 3, text.size() - 1}) {
    std::string bytes = text;
    if (mark != std::string::npos) bytes[mark] = '\x1a';
    const L expected = SplitLines(bytes);
    for (const std::size_t block : {std::size_t{63}, std::size_t{64}, std::size_t{200},
                                    std::size_t{4096}, LineReader::kBlockSize}) {
      EXPECT_EQ(Lines(bytes, block), expected) << "block " << block << ", mark at " << mark;
    }
  }
}

// Blocks that end at an offset (a chunk's end), and blocks of a byte or more past it: the same
// lines at the same places, wherever the offset falls (before, at, inside or after a line).
TEST(LineReader, BlocksEndingAtAnOffsetGiveTheSameLines) {
  std::string text;
  for (std::size_t length = 0; length < 300; length += 7) {
    text +=
        std::string(length, static_cast<char>('a' + length % 26)) + (length % 2 ? "\r\n" : "\n");
  }
  testing::TempDir dir;
  testing::WriteFile(dir / "f", text);
  const L expected = SplitLines(text);
  for (const uint64_t end : {uint64_t{0}, uint64_t{1}, uint64_t{500}, uint64_t{text.size() - 1},
                             uint64_t{text.size()}, uint64_t{text.size() + 9}}) {
    for (const std::size_t after :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
      const int fd = sys::Open(dir / "f", sys::kReadOnly);
      L lines;
      {
        LineReader reader(fd, 200);
        reader.EndBlocksAt(end, after);
        std::string_view line;
        while (reader.Next(line)) lines.emplace_back(line);
      }
      sys::Close(fd);
      EXPECT_EQ(lines, expected) << "blocks end at " << end << ", then " << after;
    }
  }
}

// Every form of the map, with openings watched from the first line or from a later one: the same
// lines as a byte split, and in each line given from the block every place where an opening
// stands marked, and no place where its first two characters do not.
TEST(LineReader, EveryScanPathMapsTheLinesAndTheOpenings) {
  static constexpr std::string_view kKeys[] = {"Send", "reCeive", "Net", "a:b"};
  static constexpr Openings kOpenings = MakeOpenings(kKeys);
  std::string text;
  uint32_t seed = 26;
  const std::string_view pieces[] = {"SEN", "sEnd", "rec", "NeT", "A:B", "a:",  "ne",  "x",
                                     "se",  "\r\n", "\n",  "\r",  "  ",  "A;b", "ReC", "nEt"};
  while (text.size() < 20000) {
    seed = seed * 1103515245 + 12345;
    text += pieces[(seed >> 16) % std::size(pieces)];
  }
  const auto opensAt = [&](const char* at, std::size_t length) {
    for (std::string_view key : kKeys) {
      bool all = true;
      for (std::size_t i = 0; i < length; ++i) {
        all = all && (static_cast<unsigned char>(at[i]) | 0x20) ==
                         (static_cast<unsigned char>(key[i]) | 0x20);
      }
      if (all) return true;
    }
    return false;
  };
  const ScanPath chosen = CurrentScanPath();
  for (const ScanPath path : kScanPaths) {
    if (!UseScanPath(path)) continue;
    for (const std::size_t block : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{200}, std::size_t{4096}}) {
      for (const std::size_t watchFrom : {std::size_t{0}, std::size_t{7}}) {
        // With an end-of-text mark that cuts the text in a block, or without.
        std::string bytes = text;
        if (watchFrom == 0) bytes[text.size() * 3 / 4] = '\x1a';
        testing::TempDir dir;
        testing::WriteFile(dir / "f", bytes);
        const int fd = sys::Open(dir / "f", sys::kReadOnly);
        LineReader reader(fd, block);
        L lines;
        std::string_view line;
        std::size_t mapped = 0;
        while (reader.Next(line)) {
          lines.emplace_back(line);
          if (lines.size() > watchFrom) reader.Watch(kOpenings);
          if (!reader.Mapped(line)) continue;
          ++mapped;
          for (std::size_t i = 0; i < line.size(); ++i) {
            const bool marked = (reader.OpeningsFrom(line.data() + i) & 1) != 0;
            const char* at = line.data() + i;
            ASSERT_TRUE(marked || !opensAt(at, 3))
                << ScanPathName(path) << ", block " << block << ": " << line << " at " << i;
            ASSERT_TRUE(!marked || opensAt(at, 2))
                << ScanPathName(path) << ", block " << block << ": " << line << " at " << i;
          }
        }
        sys::Close(fd);
        EXPECT_EQ(lines, SplitLines(bytes)) << ScanPathName(path) << ", block " << block;
        if (path == ScanPath::kLines || block == 4096) {
          EXPECT_EQ(mapped > 0, path != ScanPath::kLines) << ScanPathName(path);
        }
      }
    }
  }
  UseScanPath(chosen);
}

}  // namespace
}  // namespace tresk::platform
