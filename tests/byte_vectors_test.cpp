#include "base/byte_vectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace tresk {
namespace {

// The masks' bits, as the scans read them, against a byte-at-a-time reading of the same
// comparison: every byte value at every place of the sixteen, and masks of many set bytes.
TEST(ByteVectorsTest, MaskBitsAgreeWithAByteLoop) {
  uint32_t seed = 1;
  for (int round = 0; round < 4096; ++round) {
    unsigned char bytes[16];
    for (unsigned char& byte : bytes) {
      seed = seed * 1103515245 + 12345;
      byte = static_cast<unsigned char>(
          round < 256 ? (seed >> 16) % 4 + static_cast<uint32_t>(round) : seed >> 16);
    }
    const auto wanted = static_cast<uint8_t>(round < 256 ? round : bytes[round % 16]);
    uint32_t bits = 0;
    uint64_t spaced = 0;
    for (unsigned i = 0; i < 16; ++i) {
      if (bytes[i] == wanted) {
        bits |= uint32_t{1} << i;
        spaced |= uint64_t{1} << (base::bytes16::kSpacing * i);
      }
    }
    const base::bytes16::Vector mask = base::bytes16::Equal(base::bytes16::Load(bytes), wanted);
    ASSERT_EQ(base::bytes16::Bits(mask), bits) << round;
    ASSERT_EQ(base::bytes16::SpacedBits(mask), spaced) << round;
  }
  for (std::size_t count = 0; count < 16; ++count) {
    const unsigned char ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint64_t all =
        base::bytes16::SpacedBits(base::bytes16::Equal(base::bytes16::Load(ones), 1));
    EXPECT_EQ(std::popcount(all & base::bytes16::SpacedBefore(count)), static_cast<int>(count));
    EXPECT_EQ(std::popcount(all & base::bytes16::SpacedFrom(count)), static_cast<int>(16 - count));
  }
}

}  // namespace
}  // namespace tresk
