/*
 * Checks the guards a process sets on its standard descriptors and on the signals that failed
 * writes raise. Each scenario runs as a body passed to Isolated, because it closes descriptors or
 * changes process-wide state. The body reports by its return value, which becomes a status of 0 or
 * 1 that the test compares. Small per-platform helpers let most bodies stay the same on Windows
 * and elsewhere.
 */
#include "platform/process_guards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

#ifdef _WIN32
// Windows has no fork: body runs in this process, with the standard descriptors saved before
// and put back after it; 0 when it returns true.
template <typename Body>
int Isolated(Body body) {
  int saved[3];
  // The copies keep the original streams open while the body closes or replaces 0 to 2; only these
  // descriptors are restored, not other state the body changes.
  for (int fd = 0; fd < 3; ++fd) saved[fd] = ::dup(fd);
  const bool passed = body();
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  return passed ? 0 : 1;
}

bool IsNullDevice(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  // The console is a character device too, but GetConsoleMode succeeds on it and fails on the null
  // device, which tells them apart.
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         !GetConsoleMode(handle, &mode);
}

int OpenToWrite(const std::string& file) {
  return _open(file.c_str(), _O_WRONLY | _O_CREAT, 0600);
}

int MakePipe(int ends[2]) {
  return _pipe(ends, 4096, _O_BINARY);
}
#else
// Runs body in a child process, where closing standard streams and changing signals disturb
// nothing else; the child's exit status (0 when body returns true).
template <typename Body>
int Isolated(Body body) {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stdio flushing inherited from the test process, so buffered
  // test output is not written twice.
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, so it can't pass for success: SIGPIPE,
  // 13 on Linux, gives 141.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsNullDevice(int fd) {
  struct stat info {
  }, null{};
  // Compares the device number, not the name, since a descriptor carries no path.
  return ::fstat(fd, &info) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(info.st_mode) &&
         info.st_rdev == null.st_rdev;
}

int OpenToWrite(const std::string& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
}

int MakePipe(int ends[2]) {
  return ::pipe(ends);
}
#endif

TEST(GuardStandardDescriptors, ClosedStreamsHoldTheNullDeviceAndFilesOpenAboveThem) {
  testing::TempDir dir;
  const std::string file = (dir / "opened").string();
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    const int status = Isolated([&] {
      for (int fd : closed) ::close(fd);
      if (!GuardStandardDescriptors()) return false;
      for (int fd : closed) {
        if (!IsNullDevice(fd)) return false;
      }
      const int opened = OpenToWrite(file);
      // open returns the lowest free descriptor, so a standard one left closed would be handed to
      // this file and stray output would land in it. A failed open, -1, fails the check too.
      const bool above = opened > sys::kStandardError;
      ::close(opened);
      return above;
    });
    EXPECT_EQ(status, 0) << "closed: " << ::testing::PrintToString(closed);
  }
}

TEST(GuardStandardDescriptors, OpenStreamsAreLeftAlone) {
  const int status = Isolated([] {
    int ends[2];
    if (MakePipe(ends) != 0 || ::dup2(ends[1], 1) < 0) return false;
    // The pipe's read end stays open in ends[0], so the one-byte write succeeds if descriptor 1
    // still leads to the pipe.
    return GuardStandardDescriptors() && !IsNullDevice(1) && ::write(1, "x", 1) == 1;
  });
  EXPECT_EQ(status, 0);
}

#ifdef _WIN32
// The C runtime would turn each LF of a text-mode stream into CR LF (and end input at Ctrl-Z).
TEST(GuardStandardDescriptors, StandardStreamsCarryTheirBytesAsTheyAre) {
  int ends[2];
  // The pipe starts in text mode, so the bytes survive only if the guard switches descriptor 1 to
  // binary.
  ASSERT_EQ(_pipe(ends, 4096, _O_TEXT), 0);
  EXPECT_EQ(Isolated([&] {
              if (::dup2(ends[1], 1) < 0 || !GuardStandardDescriptors()) return false;
              return ::write(1, "a\nb\r\n\x1a", 6) == 6;
            }),
            0);
  ::close(ends[1]);
  char got[16] = {};
  // The reading end must not translate either, or it would drop the CR and stop at Ctrl-Z, hiding
  // what was really written.
  _setmode(ends[0], _O_BINARY);
  const int count = ::read(ends[0], got, sizeof got);
  ::close(ends[0]);
  EXPECT_EQ(std::string(got, count > 0 ? static_cast<std::size_t>(count) : 0), "a\nb\r\n\x1a");
}
#endif

TEST(IgnoreWriteSignals, AGoneReaderIsAWriteError) {
  EXPECT_EQ(Isolated([] {
              IgnoreWriteSignals();
              int ends[2];
              if (MakePipe(ends) != 0) return false;
              ::close(ends[0]);
              // errno is read before the next close, which could overwrite it. Without the guard,
              // SIGPIPE would end the child before the write returned.
              const bool failed = sys::Write(ends[1], "x", 1) < 0 && errno == EPIPE;
              ::close(ends[1]);
              return failed;
            }),
            0);
}

TEST(IgnoreWriteSignals, AFileSizeLimitIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows sets no limit on the size of a process's files";
#else
  testing::TempDir dir;
  const std::string file = (dir / "limited").string();
  EXPECT_EQ(Isolated([&] {
              IgnoreWriteSignals();
              // Sets both soft and hard limit to 4 bytes; an unprivileged process cannot raise the
              // hard limit again, so this belongs in the child.
              const rlimit limit{4, 4};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
              const int fd = OpenToWrite(file);
              // The first write fills the file exactly to the limit and succeeds; the fifth byte
              // would raise SIGXFSZ, and with that ignored the write fails with EFBIG.
              return ::write(fd, "abcd", 4) == 4 && ::write(fd, "e", 1) < 0 && errno == EFBIG;
            }),
            0);
#endif
}

}  // namespace
}  // namespace tresk::platform
