/*
 * Checks how a RunError turns into output lines: the message and its subject share a headline, and
 * the detail follows with one prefixed line for each of its own lines.
 */
#include "classic/error_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/identity.h"

namespace tresk {
namespace {

using Lines = std::vector<std::string>;

TEST(FailureLinesTest, HeadlineThenEachDetailLine) {
  EXPECT_EQ(classic::FailureLines(base::RunError("File not found", "C:\\ODAX\\DATA\\net.0")),
            Lines{"TRESK: File not found: C:\\ODAX\\DATA\\net.0"});
  EXPECT_EQ(classic::FailureLines(
                base::RunError("Not a path record", "syspaths.cfg", "what is wrong\nthe record")),
            (Lines{"TRESK: Not a path record: syspaths.cfg", "TRESK: what is wrong",
                   "TRESK: the record"}));
  // The newline that ends the detail adds no empty third line.
  EXPECT_EQ(classic::FailureLines(base::RunError("Overflow", "DAYS=99999", "the range\n")),
            (Lines{"TRESK: Overflow: DAYS=99999", "TRESK: the range"}));
}

}  // namespace
}  // namespace tresk
