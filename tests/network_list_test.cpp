#include "hostcfg/network_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

TEST(NetRecord, DecodesTypeAndScrambledName) {
  const std::string record = EncodeNetRecord(-3, "  ODAXnet");
  ASSERT_EQ(record.size(), kNetRecordLength);
  const DecodedNet net = DecodeNetRecord(record);
  EXPECT_EQ(net.type, -3);
  EXPECT_EQ(net.name, "  ODAXnet   ");
}

TEST(NetRecord, EveryByteDecodesModulo256) {
  // Stored bytes below NameOffset wrap around instead of giving negative codes.
  std::string record(16, '\0');
  for (int b = 0; b < 256; b += 12) {
    record[4] = static_cast<char>(b);
    const auto plain = static_cast<uint8_t>(DecodeNetRecord(record).name[0]);
    EXPECT_EQ(plain, static_cast<uint8_t>(((b - NameOffset) & 0xFF) ^ NameMask)) << b;
  }
  // Only the low byte of the type code is masked.
  record[0] = static_cast<char>(TypeMask);
  record[1] = 0x01;
  EXPECT_EQ(DecodeNetRecord(record).type, 0x0100);
}

}  // namespace
}  // namespace tresk
