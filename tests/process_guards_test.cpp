#include "platform/process_guards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "test_support.h"

namespace tresk::platform {
namespace {

// Runs body in a child process, where closing standard streams and changing signals disturb
// nothing else; the child's exit status (0 when body returns true).
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsNullDevice(int fd) {
  struct stat info {
  }, null{};
  return ::fstat(fd, &info) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(info.st_mode) &&
         info.st_rdev == null.st_rdev;
}

TEST(GuardStandardDescriptors, ClosedStreamsHoldTheNullDeviceAndFilesOpenAboveThem) {
  testing::TempDir dir;
  const std::string file = (dir / "opened").string();
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    const int status = InChild([&] {
      for (int fd : closed) ::close(fd);
      if (!GuardStandardDescriptors()) return false;
      for (int fd : closed) {
        if (!IsNullDevice(fd)) return false;
      }
      const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
      return opened > STDERR_FILENO;
    });
    EXPECT_EQ(status, 0) << "closed: " << ::testing::PrintToString(closed);
  }
}

TEST(GuardStandardDescriptors, OpenStreamsAreLeftAlone) {
  const int status = InChild([] {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) != 1) return false;
    return GuardStandardDescriptors() && !IsNullDevice(1) && ::write(1, "x", 1) == 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(IgnoreWriteSignals, AGoneReaderAndAFileSizeLimitAreWriteErrors) {
  EXPECT_EQ(InChild([] {
              IgnoreWriteSignals();
              int ends[2];
              if (::pipe(ends) != 0) return false;
              ::close(ends[0]);
              return ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
            }),
            0);
  testing::TempDir dir;
  const std::string file = (dir / "limited").string();
  EXPECT_EQ(InChild([&] {
              IgnoreWriteSignals();
              const rlimit limit{4, 4};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
              const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
              return ::write(fd, "abcd", 4) == 4 && ::write(fd, "e", 1) < 0 && errno == EFBIG;
            }),
            0);
}

}  // namespace
}  // namespace tresk::platform
