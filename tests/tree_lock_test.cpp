#include "platform/tree_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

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

// The process that took the lock has ended and left it to one it started, which inherited the
// descriptor: the message names that one, never the ended one.
TEST(TreeLock, AnInheritedLockNamesTheProcessThatHoldsItNow) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows run's mutex is not inherited by the processes it starts";
#else
  testing::TempDir tree;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t taker = ::fork();
  ASSERT_GE(taker, 0);
  if (taker == 0) {
    const int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const pid_t heir = ::fork();
    if (heir == 0) {
      ::sleep(60);
      ::_exit(0);
    }
    if (::write(ready[1], &heir, sizeof heir) != sizeof heir) ::_exit(1);
    ::_exit(0);
  }
  pid_t heir = 0;
  ASSERT_EQ(::read(ready[0], &heir, sizeof heir), static_cast<ssize_t>(sizeof heir));
  ::close(ready[0]);
  ::close(ready[1]);
  ::waitpid(taker, nullptr, 0);
  const std::string message = SecondTake(tree.path(), milliseconds(0));
  ::kill(heir, SIGKILL);
  ::waitpid(heir, nullptr, 0);
  EXPECT_NE(message.find("process " + std::to_string(heir)), std::string::npos) << message;
  EXPECT_EQ(message.find("process " + std::to_string(taker) + " "), std::string::npos) << message;
#endif
}

// Out of descriptors, the directory cannot even be opened to be locked: said as such.
TEST(TreeLock, NoDescriptorLeftIsSaidWithTheLimit) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows lock is a named mutex and opens no descriptor";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' checks of memory need descriptors of their own";
#else
  testing::TempDir tree;
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  const int next = ::dup(0);
  ::close(next);
  rlimit limit = before;
  limit.rlim_cur = static_cast<rlim_t>(next);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  base::RunError failure("none");
  try {
    TreeLock::Take(tree.path(), milliseconds(0));
  } catch (const base::RunError& error) {
    failure = error;
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(failure.failure(), "Too many files");
  EXPECT_NE(failure.detail().find("Too many open files"), std::string::npos) << failure.detail();
#endif
}

// A run also locks its data directory: not again when that is the tree itself (a lock of its own
// would wait for the first), nor when there is none; another directory is held as the tree is.
TEST(TreeLock, AFurtherDirectoryIsLockedOnceAndOnlyWhenThere) {
  testing::TempDir tree;
  std::filesystem::create_directory(tree / "DATA");
  const TreeLock held = TreeLock::Take(tree.path(), milliseconds(0));
  EXPECT_FALSE(TreeLock::TakeFurther(tree.path(), tree.path(), milliseconds(0)));
  EXPECT_FALSE(TreeLock::TakeFurther(tree / "missing", tree.path(), milliseconds(0)));
  std::optional<TreeLock> data = TreeLock::TakeFurther(tree / "DATA", tree.path(), milliseconds(0));
  EXPECT_TRUE(data);
  EXPECT_NE(SecondTake(tree / "DATA", milliseconds(0)).find("Another run is working"),
            std::string::npos);
}

TEST(TreeLock, AMissingDirectoryIsPathNotFound) {
  testing::TempDir tree;
  EXPECT_EQ(testing::FailureOf([&] { TreeLock::Take(tree / "missing", milliseconds(0)); }),
            "Path not found");
}

}  // namespace
}  // namespace tresk::platform
