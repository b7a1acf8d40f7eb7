/*
 * Rounds doubles into integers with a range check and adds 64-bit integers without wrapping.
 * RoundToInt16 and RoundToInt32 both pass through RoundTo to RoundedWithin, whose empty result
 * RoundTo turns into a thrown RunError.
 */
#include "base/numeric.h"

#include <cmath>
#include <limits>

#include "base/run_error.h"

namespace tresk::base {

int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) {
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

std::optional<int64_t> RoundedWithin(double value, int64_t low, int64_t high) {
  if (std::isnan(value)) return std::nullopt;
  // nearbyint follows the default rounding mode, round-to-nearest-even.
  const double rounded = std::nearbyint(value);
  // The range is tested after rounding: for 16 bits 32767.4 fits as 32767, but 32767.5 becomes
  // 32768 and is refused.
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) {
    return std::nullopt;
  }
  // A 64-bit bound turns into 2^63 as a double, which no int64_t holds.
  if (rounded >= 0x1p63) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

namespace {
template <typename Int>
Int RoundTo(double value, const std::string& subject) {
  const auto rounded =
      RoundedWithin(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
  if (!rounded) throw RunError("Overflow", subject);
  return static_cast<Int>(*rounded);
}
}  // namespace

int16_t RoundToInt16(double value, const std::string& subject) {
  return RoundTo<int16_t>(value, subject);
}

int32_t RoundToInt32(double value, const std::string& subject) {
  return RoundTo<int32_t>(value, subject);
}

}  // namespace tresk::base
