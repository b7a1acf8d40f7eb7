/*
 * Checks the three figures derived from a NodeRow against worked values, and that each is empty
 * when its divisor was never set.
 */
#include "report_command/view_results.h"

#include <gtest/gtest.h>

namespace tresk::report_command {
namespace {

TEST(ViewResultsTest, DerivedFiguresMatchTheClassicTable) {
  NodeRow row;
  row.calls = 3;
  row.failures = 1;
  row.connectSeconds = 40;
  row.outboundSeconds = 10;
  row.kbSent = 3.0;
  row.kbReceived = 2.0;
  EXPECT_DOUBLE_EQ(*FailureRate(row), 100.0 / 3.0);
  EXPECT_DOUBLE_EQ(*ShareOfCost(row), 25.0);
  // Sent and received add up to 5 KB, so 5120 / 40 = 128.
  EXPECT_DOUBLE_EQ(*NetCps(row), 5.0 * 1024.0 / 40.0);
}

TEST(ViewResultsTest, NoFigureWithoutCallsOrConnectTime) {
  NodeRow row;
  row.kbSent = 1.0;
  EXPECT_FALSE(FailureRate(row));
  EXPECT_FALSE(ShareOfCost(row));
  EXPECT_FALSE(NetCps(row));
}

}  // namespace
}  // namespace tresk::report_command
