#include "analysis/call_fold.h"

#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace tresk::analysis {

namespace {

constexpr double kTwoTo52 = 4503599627370496.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// An integral double to int64, held at the nearest end of the range.
int64_t HeldInt64(double integral) {
  if (integral >= kTwoTo63) return kInt64Max;
  if (integral < -kTwoTo63) return kInt64Min;
  return static_cast<int64_t>(integral);
}

}  // namespace

// total + value, rounded half to even as a whole (the sum is rounded, not the value). Within
// 2^52 this is the double sum the host's tools compute; beyond, the exact sum, held at the
// nearest end of the 64-bit range.
int64_t AddRoundedBeyond(int64_t total, double value) {
  if (std::isnan(value)) return total;
  const double wideTotal = static_cast<double>(total);
  if (std::fabs(wideTotal) <= kTwoTo52 && std::fabs(value) <= kTwoTo52) {
    return static_cast<int64_t>(std::nearbyint(wideTotal + value));
  }
  if (std::isinf(value)) return value > 0 ? kInt64Max : kInt64Min;
  const double whole = std::floor(value);
  const double fraction = value - whole;  // exact: a double beyond 2^52 has no fraction
  if (whole >= kTwoTo63 || whole < -kTwoTo63) return value > 0 ? kInt64Max : kInt64Min;
  const int64_t sum = base::SaturatedAdd(total, static_cast<int64_t>(whole));
  const bool up = fraction > 0.5 || (fraction == 0.5 && (sum & 1) != 0);
  return up ? base::SaturatedAdd(sum, 1) : sum;
}

int64_t RoundedInt64Beyond(double value) {
  if (std::isnan(value)) return 0;
  return HeldInt64(std::nearbyint(value));
}

void AddTotals(CallTotals& into, const CallTotals& from) {
  into.calls = base::SaturatedAdd(into.calls, from.calls);
  into.failures = base::SaturatedAdd(into.failures, from.failures);
  into.kbSent += from.kbSent;
  into.kbReceived += from.kbReceived;
  into.connectSeconds = base::SaturatedAdd(into.connectSeconds, from.connectSeconds);
  into.outboundSeconds = base::SaturatedAdd(into.outboundSeconds, from.outboundSeconds);
}

}  // namespace tresk::analysis
