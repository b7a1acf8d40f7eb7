/*
 * Checks how the process's own standard output is judged and written: which charset it gets,
 * whether it can be drawn on in place, how held text is ordered against standard error, and what
 * remains after a failed write. The inputs are process-wide, namely environment variables and the
 * descriptors of the two streams. Helper objects therefore lay a pseudo-terminal or a file over a
 * stream and put the old one back when they go out of scope. A failed write outlives the
 * descriptor that caused it, so the test that provokes one belongs after those that expect output.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

class StandardStreams : public ::testing::Test {
 protected:
  // The variables belong to the process, so a value left behind could decide the outcome of the
  // next test. A further variable set by a test has to join this list.
  void TearDown() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "TRESK_CHARSET", "TERM"}) {
      testing::SetEnvironment(name, nullptr);
    }
  }
};

#ifndef _WIN32
// Standard output on a terminal of the given size for the lifetime of the object.
class OutputOnTerminal {
 public:
  // Opens a pseudo-terminal pair, sets its size and lays the terminal end over standard output. A
  // step that fails returns early with saved_ still -1, which ready() reports and the destructor
  // heeds.
  OutputOnTerminal(unsigned short columns, unsigned short rows) {
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal < 0) return;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(terminal, TIOCSWINSZ, &size);
    // The real standard output has to be duplicated before dup2 replaces it, or there would be
    // nothing to restore.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    ::close(terminal);
  }
  ~OutputOnTerminal() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool ready() const { return saved_ >= 0; }

 private:
  // Stays open as long as the terminal is in use, since closing the master side hangs the terminal
  // up.
  int master_ = -1;
  int saved_ = -1;
};
#endif

TEST_F(StandardStreams, CharsetFromTheSettingElseTheLocaleVariablesInOrder) {
  struct Case {
    const char* setting;
    const char* all;
    const char* ctype;
    const char* lang;
    base::Charset charset;  // standard output here is not a terminal
  };
  // The setting beats the locale: "UTF8" gives Utf8 although LC_ALL is "C". One that names no
  // charset is passed over, so with "latin1" the LC_ALL of "C.UTF-8" decides. Among the locale
  // variables an earlier one decides alone: LC_CTYPE "en_US.ISO-8859-1" gives Cp437 in spite of a
  // UTF-8 LANG.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", base::Charset::Utf8},
      {nullptr, nullptr, nullptr, "C", base::Charset::Cp437},
      {nullptr, nullptr, "de_DE.utf8", "C", base::Charset::Utf8},
      {nullptr, "C", "de_DE.UTF-8", "en_GB.UTF-8", base::Charset::Cp437},
      {nullptr, "", "", "C.UTF-8", base::Charset::Utf8},
      {nullptr, nullptr, nullptr, nullptr, base::Charset::Cp437},
      {nullptr, nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", base::Charset::Cp437},
      {"ascii", "C.UTF-8", nullptr, nullptr, base::Charset::Ascii},
      {"UTF8", "C", nullptr, nullptr, base::Charset::Utf8},
      {"latin1", "C.UTF-8", nullptr, nullptr, base::Charset::Utf8},
  };
  for (const Case& c : cases) {
    testing::SetEnvironment("TRESK_CHARSET", c.setting);
    testing::SetEnvironment("LC_ALL", c.all);
    testing::SetEnvironment("LC_CTYPE", c.ctype);
    testing::SetEnvironment("LANG", c.lang);
    EXPECT_EQ(OutputCharset(), c.charset)
        << (c.setting ? c.setting : "-") << " " << (c.all ? c.all : "-") << " "
        << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(StandardStreams, OnlyASettingThatNamesNothingIsWarnedAbout) {
  EXPECT_EQ(IgnoredCharsetSetting(), std::nullopt);
  testing::SetEnvironment("TRESK_CHARSET", "Cp437");
  EXPECT_EQ(IgnoredCharsetSetting(), std::nullopt);
  testing::SetEnvironment("TRESK_CHARSET", "latin1");
  EXPECT_EQ(IgnoredCharsetSetting(), "latin1");
}

TEST_F(StandardStreams, ATerminalWithoutUtf8GetsAscii) {
#ifdef _WIN32
  GTEST_SKIP() << "a console cannot be given to a test in place of its standard output";
#else
  OutputOnTerminal terminal(80, 25);
  ASSERT_TRUE(terminal.ready());
  testing::SetEnvironment("LC_ALL", "C");
  EXPECT_EQ(OutputCharset(), base::Charset::Ascii);
  // A valid setting also overrides the Ascii that the terminal got from the same locale.
  testing::SetEnvironment("TRESK_CHARSET", "cp437");
  EXPECT_EQ(OutputCharset(), base::Charset::Cp437);
#endif
}

TEST_F(StandardStreams, DrawnInPlaceOnlyOnALargeEnoughTerminalWithCursorControl) {
  EXPECT_EQ(DrawingTerminalRows(), std::nullopt);  // not a terminal
#ifdef _WIN32
  GTEST_SKIP() << "a console cannot be given to a test in place of its standard output";
#else
  {
    // The scope ends this terminal before the next one is made, so that one saves the real
    // standard output.
    OutputOnTerminal terminal(80, 30);
    ASSERT_TRUE(terminal.ready());
    testing::SetEnvironment("TERM", "xterm");
    EXPECT_EQ(DrawingTerminalRows(), 30);
    testing::SetEnvironment("TERM", "dumb");
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
    testing::SetEnvironment("TERM", "");
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
    testing::SetEnvironment("TERM", nullptr);
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
  }
  // Same TERM that gave 30 rows above, so the size alone turns this terminal down.
  OutputOnTerminal small(79, 25);
  testing::SetEnvironment("TERM", "xterm");
  EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
#endif
}

// Standard output and standard error both leading into one file for the life of the object.
class BothStreamsInto {
 public:
  explicit BothStreamsInto(const std::filesystem::path& file) {
    // Text still in the stdio buffers belongs to the old streams; unflushed, it would land in the
    // file later.
    std::fflush(stdout);
    std::fflush(stderr);
    int flags = O_WRONLY | O_CREAT | O_TRUNC;
#ifdef _WIN32
    // Text mode would turn "\n" into "\r\n" and upset the exact contents and sizes compared below.
    flags |= _O_BINARY;
#endif
    // Opened once and duplicated onto both streams: they share one file offset, so their writes
    // follow each other instead of overwriting.
    const int fd = ::open(file.string().c_str(), flags, 0644);
    if (fd < 0) return;
    savedOut_ = ::dup(sys::kStandardOutput);
    savedError_ = ::dup(sys::kStandardError);
    ::dup2(fd, sys::kStandardOutput);
    ::dup2(fd, sys::kStandardError);
    ::close(fd);
  }
  ~BothStreamsInto() {
    if (savedOut_ < 0) return;
    ::dup2(savedOut_, sys::kStandardOutput);
    ::dup2(savedError_, sys::kStandardError);
    ::close(savedOut_);
    ::close(savedError_);
  }
  bool ready() const {
    return savedOut_ >= 0;
  }

 private:
  int savedOut_ = -1;
  int savedError_ = -1;
};

TEST_F(StandardStreams, HeldOutputGoesOutLaterInOrderWithStandardError) {
  testing::TempDir dir;
  const std::filesystem::path file = dir / "streams.txt";
  BothStreamsInto streams(file);
  ASSERT_TRUE(streams.ready());
  {
    const HeldStandardOutput held;
    WriteStandardOutput("one\n");
    {
      // Holds nest: the end of the inner one must not release the text, as the outer one is still
      // in force.
      const HeldStandardOutput inner;
      WriteStandardOutput("two\n");
    }
    EXPECT_EQ(testing::ReadFile(file), "") << "written while held";
    // Standard error pushes out the held text before its own, which keeps the order of the calls.
    WriteStandardError("error\n");
    EXPECT_EQ(testing::ReadFile(file), "one\ntwo\nerror\n");
    // That push did not end the hold, so this line waits again.
    WriteStandardOutput("three\n");
    EXPECT_EQ(testing::ReadFile(file), "one\ntwo\nerror\n");
    // More than a write's worth goes out while still held.
    WriteStandardOutput(std::string(70000, 'x'));
    // 14 bytes for "one", "two" and "error" with their line ends, 6 for "three", then the long
    // text: 70020 in all.
    EXPECT_EQ(testing::ReadFile(file).size(), 14 + 6 + 70000u);
    WriteStandardOutput("four\n");
  }
  WriteStandardOutput("five\n");
  EXPECT_EQ(testing::ReadFile(file),
            "one\ntwo\nerror\nthree\n" + std::string(70000, 'x') + "four\nfive\n");
}

TEST_F(StandardStreams, AFailedWriteIsKeptAndNothingMoreIsTried) {
#ifdef _WIN32
  // No device is always full there: a pipe whose reader has gone fails every write.
  int ends[2];
  ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
  // With the read end closed, a write to the other end fails with EPIPE.
  _close(ends[0]);
  const int failing = ends[1];
  const std::string reason = sys::ErrorText(EPIPE);
#else
  const int failing = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(failing, 0);
  const std::string reason = "No space left on device";
#endif
  const int saved = ::dup(sys::kStandardOutput);
  ::dup2(failing, sys::kStandardOutput);
  ::close(failing);
  EXPECT_EQ(StandardOutputFailure(), std::nullopt);
  WriteStandardOutput("report line\n");
  // Fetched while the bad descriptor is still in place, but asserted after the restore: a failing
  // ASSERT returns at once and would leave standard output broken for later tests.
  const std::optional<std::string> failure = StandardOutputFailure();
  ::dup2(saved, sys::kStandardOutput);
  ::close(saved);
  // Standard output works again here, so an empty capture shows that the remembered failure, not
  // the descriptor, stops the write.
  testing::CapturedDescriptor later(sys::kStandardOutput);
  WriteStandardOutput("later line\n");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, reason);
  EXPECT_EQ(later.Take(), "") << "written after the failure";
}

}  // namespace
}  // namespace tresk::platform
