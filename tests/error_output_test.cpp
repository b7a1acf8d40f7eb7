#include "platform/error_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace tresk::platform {
namespace {

// Bytes a terminal takes as controls: C0, DEL, and C1 where the output is not UTF-8.
bool HoldsControlBytes(const std::string& text, bool utf8) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) return true;
  }
  return false;
}

class ErrorOutput : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("LC_ALL"); }
};

TEST_F(ErrorOutput, ControlBytesGoOutVisibleInEitherCharacterSet) {
  const std::string message =
      "Path not found: C:\\ODAX\\\x1b]0;title\x07\x1b[31m\x9b"
      "2J\x7f\t";
  for (const bool utf8 : {false, true}) {
    ::setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
    const std::string shown = VisibleText(message);
    EXPECT_FALSE(HoldsControlBytes(shown, utf8)) << (utf8 ? "UTF-8" : "bytes");
    EXPECT_EQ(shown.rfind("Path not found: C:\\ODAX\\", 0), 0u);
  }
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(VisibleText("plain text"), "plain text");
}

TEST_F(ErrorOutput, WriteErrorLineWritesTheVisibleLine) {
  ::setenv("LC_ALL", "C", 1);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int savedError = ::dup(STDERR_FILENO);
  ::dup2(ends[1], STDERR_FILENO);
  WriteErrorLine("TRESK: \x1b[2Jbad");
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
  ::close(ends[1]);
  char buffer[64];
  const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
  ::close(ends[0]);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "TRESK: .[2Jbad\n");
}

}  // namespace
}  // namespace tresk::platform
