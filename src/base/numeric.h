#pragma once
// Storing a double into an integer: nearest integer, an exact half to the even neighbour, and a
// value outside the target's range is an "Overflow" that stops the run, never a silent wrap.

#include <cstdint>
#include <optional>
#include <string>

namespace tresk::base {

// The rounded value when it lies within [low, high]; nothing for NaN or a value outside.
std::optional<int64_t> RoundedWithin(double value, int64_t low, int64_t high);

// a + b, held at the nearest end of the range where it would overflow: a sum of figures from a
// host's files (connect times, call counts) never wraps round to a wrong sign.
int64_t SaturatedAdd(int64_t a, int64_t b);

// Round half to even into 16 or 32 bits; throws RunError("Overflow", subject) when out of range.
int16_t RoundToInt16(double value, const std::string& subject = "");
int32_t RoundToInt32(double value, const std::string& subject = "");

}  // namespace tresk::base
