#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace tresk::platform {
namespace {

void SetOrUnset(const char* name, const char* value) {
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
}

class StandardStreams : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "TRESK_CHARSET", "TERM"}) {
      ::unsetenv(name);
    }
  }
};

// Standard output on a terminal of the given size for the lifetime of the object.
class OutputOnTerminal {
 public:
  OutputOnTerminal(unsigned short columns, unsigned short rows) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal < 0) return;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(terminal, TIOCSWINSZ, &size);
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
  int master_ = -1;
  int saved_ = -1;
};

TEST_F(StandardStreams, CharsetFromTheSettingElseTheLocaleVariablesInOrder) {
  struct Case {
    const char* setting;
    const char* all;
    const char* ctype;
    const char* lang;
    Charset charset;  // standard output here is not a terminal
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", Charset::Utf8},
      {nullptr, nullptr, nullptr, "C", Charset::Cp437},
      {nullptr, nullptr, "de_DE.utf8", "C", Charset::Utf8},
      {nullptr, "C", "de_DE.UTF-8", "en_GB.UTF-8", Charset::Cp437},
      {nullptr, "", "", "C.UTF-8", Charset::Utf8},
      {nullptr, nullptr, nullptr, nullptr, Charset::Cp437},
      {nullptr, nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", Charset::Cp437},
      {"ascii", "C.UTF-8", nullptr, nullptr, Charset::Ascii},
      {"UTF8", "C", nullptr, nullptr, Charset::Utf8},
      {"latin1", "C.UTF-8", nullptr, nullptr, Charset::Utf8},
  };
  for (const Case& c : cases) {
    SetOrUnset("TRESK_CHARSET", c.setting);
    SetOrUnset("LC_ALL", c.all);
    SetOrUnset("LC_CTYPE", c.ctype);
    SetOrUnset("LANG", c.lang);
    EXPECT_EQ(OutputCharset(), c.charset)
        << (c.setting ? c.setting : "-") << " " << (c.all ? c.all : "-") << " "
        << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(StandardStreams, OnlyASettingThatNamesNothingIsWarnedAbout) {
  EXPECT_EQ(IgnoredCharsetSetting(), std::nullopt);
  ::setenv("TRESK_CHARSET", "Cp437", 1);
  EXPECT_EQ(IgnoredCharsetSetting(), std::nullopt);
  ::setenv("TRESK_CHARSET", "latin1", 1);
  EXPECT_EQ(IgnoredCharsetSetting(), "latin1");
}

TEST_F(StandardStreams, ATerminalWithoutUtf8GetsAscii) {
  OutputOnTerminal terminal(80, 25);
  ASSERT_TRUE(terminal.ready());
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(OutputCharset(), Charset::Ascii);
  ::setenv("TRESK_CHARSET", "cp437", 1);
  EXPECT_EQ(OutputCharset(), Charset::Cp437);
}

TEST_F(StandardStreams, DrawnInPlaceOnlyOnALargeEnoughTerminalWithCursorControl) {
  EXPECT_EQ(DrawingTerminalRows(), std::nullopt);  // not a terminal
  {
    OutputOnTerminal terminal(80, 30);
    ASSERT_TRUE(terminal.ready());
    ::setenv("TERM", "xterm", 1);
    EXPECT_EQ(DrawingTerminalRows(), 30);
    ::setenv("TERM", "dumb", 1);
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
    ::setenv("TERM", "", 1);
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
    ::unsetenv("TERM");
    EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
  }
  OutputOnTerminal small(79, 25);
  ::setenv("TERM", "xterm", 1);
  EXPECT_EQ(DrawingTerminalRows(), std::nullopt);
}

TEST_F(StandardStreams, AFailedWriteIsKeptAndNothingMoreIsTried) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  ::close(full);
  EXPECT_EQ(StandardOutputFailure(), std::nullopt);
  WriteStandardOutput("report line\n");
  const std::optional<std::string> failure = StandardOutputFailure();
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::dup2(pipeEnds[1], STDOUT_FILENO);
  WriteStandardOutput("later line\n");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(pipeEnds[1]);
  char buffer[16];
  const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
  ::close(pipeEnds[0]);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, "No space left on device");
  EXPECT_EQ(got, 0) << "written after the failure";
}

}  // namespace
}  // namespace tresk::platform
