#include "platform/tree_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

using std::chrono::milliseconds;

// What a second run meets: the lock taken on a thread of its own, as one run would take it
// (Windows grants a mutex again to the thread that holds it); empty when the lock was granted.
std::string SecondTake(const std::filesystem::path& tree, milliseconds wait) {
  std::string message;
  std::thread other([&] {
    try {
      TreeLock::Take(tree, wait);
    } catch (const base::RunError& error) {
      message = error.what();
    }
  });
  other.join();
  return message;
}

TEST(TreeLock, ASecondRunWaitsThenStopsNamingTheHolder) {
  testing::TempDir tree;
  std::optional<TreeLock> first = TreeLock::Take(tree.path(), milliseconds(0));
  const std::string message = SecondTake(tree.path(), milliseconds(300));
  EXPECT_NE(message.find("Another run is working in this tree"), std::string::npos) << message;
  EXPECT_NE(message.find("process " + std::to_string(sys::ThisProcess()) + " ("), std::string::npos)
      << message;
  EXPECT_NE(message.find(sys::PathText(tree.path())), std::string::npos) << message;

  first.reset();
  EXPECT_EQ(SecondTake(tree.path(), milliseconds(0)), "");
}

TEST(TreeLock, TheLockGoesWithItsHolder) {
  testing::TempDir tree;
  { TreeLock held = TreeLock::Take(tree.path(), milliseconds(0)); }
  TreeLock moved = TreeLock::Take(tree.path(), milliseconds(0));
  TreeLock holder = std::move(moved);
  EXPECT_NE(SecondTake(tree.path(), milliseconds(0)).find("Another run is working in this tree"),
            std::string::npos);
}

TEST(TreeLock, AMissingDirectoryIsPathNotFound) {
  testing::TempDir tree;
  EXPECT_EQ(testing::FailureOf([&] { TreeLock::Take(tree / "missing", milliseconds(0)); }),
            "Path not found");
}

}  // namespace
}  // namespace tresk::platform
