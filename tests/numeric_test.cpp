/*
 * Checks rounding of doubles to integers: ties go to the even neighbour, and a rounded value
 * outside the target range is reported, not clamped.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/run_error.h"

namespace tresk {
namespace {

TEST(Rounding, HalfToEven) {
  const std::pair<double, int32_t> cases[] = {
      {2.5, 2}, {3.5, 4}, {12.5, 12}, {13.5, 14}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {0.0, 0},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base::RoundToInt32(in), out) << in;
    EXPECT_EQ(base::RoundToInt16(in), out) << in;
  }
}

TEST(Rounding, OutOfRangeIsOverflow) {
  EXPECT_EQ(base::RoundToInt16(32767.4), 32767);
  EXPECT_EQ(base::RoundToInt16(-32768.5), -32768);
  // The range applies after rounding: 32767.5 ties to 32768, one too many, and -32768.6 becomes
  // -32769, while -32768.5 above ties to -32768 and still fits.
  const double bad16[] = {32767.5, -32768.6, std::nan(""), INFINITY};
  for (double value : bad16) EXPECT_THROW(base::RoundToInt16(value), base::RunError) << value;
  EXPECT_THROW(base::RoundToInt32(2147483647.5), base::RunError);
  EXPECT_EQ(base::RoundToInt32(-2147483648.0), std::numeric_limits<int32_t>::min());
}

TEST(Rounding, SixtyFourBitBounds) {
  constexpr int64_t low = std::numeric_limits<int64_t>::min();
  constexpr int64_t high = std::numeric_limits<int64_t>::max();
  // high is 2^63 - 1, which no double holds; converted to double it becomes 2^63, so a plain
  // comparison with it would accept this value.
  EXPECT_EQ(base::RoundedWithin(0x1p63, low, high), std::nullopt);
  EXPECT_EQ(base::RoundedWithin(-0x1p63, low, high), low);
  EXPECT_EQ(base::RoundedWithin(0x1p62, low, high), int64_t{1} << 62);
}

}  // namespace
}  // namespace tresk
