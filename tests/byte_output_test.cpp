// The report mode's output as a file: every piece in order, also when the pieces are handed to
// the writing thread many times over, and nothing in place until it is committed.

#include "report_command/byte_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace tresk::report_command {
namespace {

TEST(ByteOutputTest, EveryPieceReachesTheFileInOrderOnceCommitted) {
  testing::TempDir dir;
  const std::filesystem::path path = dir / "out.csv";
  std::string expected;
  for (const std::size_t pieces : {std::size_t{3}, std::size_t{40000}}) {
    expected.clear();
    {
      ByteOutput out(path.string());
      for (std::size_t i = 0; i < pieces; ++i) {
        const std::string piece = std::to_string(i) + std::string(i % 97, 'x') + "\n";
        out.Write(piece);
        expected += piece;
      }
      out.Commit();
    }
    EXPECT_EQ(testing::ReadFile(path), expected) << pieces << " pieces";
  }
  ASSERT_GT(expected.size(), std::size_t{1} << 20);  // handed over a few times

  // Not committed: the file stays as it was, and no temporary is left.
  {
    ByteOutput out(path.string());
    for (int i = 0; i < 20000; ++i) out.Write(std::string(100, 'y'));
  }
  EXPECT_EQ(testing::ReadFile(path), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace tresk::report_command
