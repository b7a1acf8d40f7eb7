/*
 * Checks that control bytes in a message are made visible before it reaches the terminal, first on
 * the returned text under both character sets, then on what really arrives at standard error.
 */
#include "platform/error_output.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

// Bytes a terminal takes as controls: C0, DEL, and C1 where the output is not UTF-8.
bool HoldsControlBytes(const std::string& text, bool utf8) {
  for (char c : text) {
    // Where char is signed, \x9b would be negative and count as below 0x20 even for UTF-8.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) return true;
  }
  return false;
}

class ErrorOutput : public ::testing::Test {
 protected:
  void TearDown() override { testing::SetEnvironment("LC_ALL", nullptr); }
};

TEST_F(ErrorOutput, ControlBytesGoOutVisibleInEitherCharacterSet) {
  // The literal is split after \x9b because a hex escape would otherwise take in the 2.
  const std::string message =
      "Path not found: C:\\ODAX\\\x1b]0;title\x07\x1b[31m\x9b"
      "2J\x7f\t";
  for (const bool utf8 : {false, true}) {
    testing::SetEnvironment("LC_ALL", utf8 ? "C.UTF-8" : "C");
    const std::string shown = VisibleText(message);
    EXPECT_FALSE(HoldsControlBytes(shown, utf8)) << (utf8 ? "UTF-8" : "bytes");
    // rfind from position 0 can match only at the start.
    EXPECT_EQ(shown.rfind("Path not found: C:\\ODAX\\", 0), 0u);
  }
  testing::SetEnvironment("LC_ALL", "C");
  EXPECT_EQ(VisibleText("plain text"), "plain text");
}

TEST_F(ErrorOutput, WriteErrorLineWritesTheVisibleLine) {
  testing::SetEnvironment("LC_ALL", "C");
  testing::CapturedDescriptor error(sys::kStandardError);
  ASSERT_TRUE(error.ready());
  WriteErrorLine("TRESK: \x1b[2Jbad");
  // Only the escape byte becomes a dot; "[2J" stays as plain text.
  EXPECT_EQ(error.Take(), "TRESK: .[2Jbad\n");
}

}  // namespace
}  // namespace tresk::platform
