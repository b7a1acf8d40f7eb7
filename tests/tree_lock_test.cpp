#include "platform/tree_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace tresk::platform {
namespace {

using std::chrono::milliseconds;

// A lock is held per opening, so a second Take in the same process meets the first as another
// run would.
TEST(TreeLock, ASecondRunWaitsThenStopsNamingTheHolder) {
  testing::TempDir tree;
  std::optional<TreeLock> first = TreeLock::Take(tree.path(), milliseconds(0));
  std::string message;
  try {
    TreeLock::Take(tree.path(), milliseconds(300));
  } catch (const RunError& error) {
    message = error.what();
  }
  EXPECT_NE(message.find("Another run is working in this tree"), std::string::npos) << message;
  EXPECT_NE(message.find("process " + std::to_string(::getpid()) + " ("), std::string::npos)
      << message;
  EXPECT_NE(message.find(tree.path().string()), std::string::npos) << message;

  first.reset();
  EXPECT_EQ(testing::FailureOf([&] { TreeLock::Take(tree.path(), milliseconds(0)); }), "");
}

TEST(TreeLock, TheLockGoesWithItsHolder) {
  testing::TempDir tree;
  { TreeLock held = TreeLock::Take(tree.path(), milliseconds(0)); }
  TreeLock moved = TreeLock::Take(tree.path(), milliseconds(0));
  TreeLock holder = std::move(moved);
  EXPECT_EQ(testing::FailureOf([&] { TreeLock::Take(tree.path(), milliseconds(0)); }),
            "Another run is working in this tree");
}

TEST(TreeLock, AMissingDirectoryIsPathNotFound) {
  testing::TempDir tree;
  EXPECT_EQ(testing::FailureOf([&] { TreeLock::Take(tree / "missing", milliseconds(0)); }),
            "Path not found");
}

}  // namespace
}  // namespace tresk::platform
