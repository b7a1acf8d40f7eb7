#include "platform/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace tresk::platform {
namespace {

std::vector<std::string> Lines(const std::string& bytes, std::size_t blockSize) {
  testing::TempDir dir;
  testing::WriteFile(dir / "f", bytes);
  const int fd = ::open((dir / "f").c_str(), O_RDONLY);
  LineReader reader(fd, blockSize);
  std::vector<std::string> lines;
  std::string_view line;
  while (!reader.AtEnd()) {
    EXPECT_TRUE(reader.Next(line));
    lines.emplace_back(line);
  }
  EXPECT_FALSE(reader.Next(line));
  ::close(fd);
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

TEST(LineReader, LongLineAcrossManyBlocks) {
  const std::string longLine(100000, 'x');
  EXPECT_EQ(Lines(longLine + "\r\nshort\r\n" + longLine, 4096), (L{longLine, "short", longLine}));
}

}  // namespace
}  // namespace tresk::platform
