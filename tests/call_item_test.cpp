// A call of the views packed for the hand-over between threads gives the fold what the call
// itself gives, bit for bit, or is not packed at all.

#include "report_command/call_item.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tresk::report_command {
namespace {

CallItem Usual() {
  CallItem call;
  call.date = Date{std::chrono::year{2026}, std::chrono::December, std::chrono::day{24}};
  call.node = 1234;
  call.connectSeconds = 300;
  call.sending = 150000;
  call.received = 98304;
  call.maxPacket = 1024;
  call.hour = 23;
  call.hasConnectTime = true;
  call.transferred = true;
  call.sendOk = true;
  call.receiveOk = true;
  call.hasMaxPacket = true;
  return call;
}

// Each member as the fold reads it.
void ExpectSameBits(const PackedCall& packed, const CallItem& call) {
  EXPECT_EQ(packed.date, call.date);
  EXPECT_EQ(packed.node, call.node);
  auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
  EXPECT_EQ(bits(packed.connectSeconds), bits(call.connectSeconds));
  EXPECT_EQ(bits(packed.sending), bits(call.sending));
  EXPECT_EQ(bits(packed.received), bits(call.received));
  EXPECT_EQ(bits(packed.maxPacket), bits(call.maxPacket));
  EXPECT_EQ(packed.hour, call.hour);
  EXPECT_EQ(packed.hasConnectTime, call.hasConnectTime);
  EXPECT_EQ(packed.answered, call.answered);
  EXPECT_EQ(packed.transferred, call.transferred);
  EXPECT_EQ(packed.sendOk, call.sendOk);
  EXPECT_EQ(packed.receiveOk, call.receiveOk);
  EXPECT_EQ(packed.hasMaxPacket, call.hasMaxPacket);
}

TEST(CallItemTest, WholeFiguresWithin32BitsComeBackAsTheyWere) {
  std::vector<CallItem> calls;
  calls.push_back(Usual());
  CallItem ends = Usual();
  ends.node = int64_t{UINT32_MAX};
  ends.connectSeconds = 0;
  ends.sending = 4294967295.0;
  ends.hour = -1;
  calls.push_back(ends);
  // Each flag alone, so that none is read back as another.
  for (auto flag : {&CallItem::hasConnectTime, &CallItem::answered, &CallItem::transferred,
                    &CallItem::sendOk, &CallItem::receiveOk, &CallItem::hasMaxPacket}) {
    CallItem one = Usual();
    one.hasConnectTime = one.answered = one.transferred = false;
    one.sendOk = one.receiveOk = one.hasMaxPacket = false;
    one.*flag = true;
    calls.push_back(one);
  }
  for (const CallItem& call : calls) {
    PackedCall packed;
    ASSERT_TRUE(Pack(call, packed));
    ExpectSameBits(packed, call);
  }
}

TEST(CallItemTest, AnyOtherFigureIsNotPacked) {
  const double others[] = {0.5,
                           300.25,
                           -1.0,
                           -0.0,
                           4294967296.0,
                           1e300,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (auto field :
       {&CallItem::connectSeconds, &CallItem::sending, &CallItem::received, &CallItem::maxPacket}) {
    for (const double value : others) {
      CallItem call = Usual();
      call.*field = value;
      PackedCall packed;
      EXPECT_FALSE(Pack(call, packed)) << value;
    }
  }
  CallItem large = Usual();
  large.node = int64_t{UINT32_MAX} + 1;
  PackedCall packed;
  EXPECT_FALSE(Pack(large, packed));
}

}  // namespace
}  // namespace tresk::report_command
