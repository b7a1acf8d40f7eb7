#pragma once
// The one fold of call facts: what a call adds to any count of calls, however the calls are
// grouped (a node's row of the classic table or of the report mode, a day, the totals). Every
// rule of the accumulation is written here once; both modes build their rows from it.

#include <concepts>
#include <cstdint>

namespace tresk::analysis {

// The figures every count of calls has.
struct CallTotals {
  int64_t calls = 0;
  // Calls that lacked "Send OK" or "Receive OK".
  int64_t failures = 0;
  // Kilobytes sent to / received from the node over the successful calls.
  double kbSent = 0.0;
  double kbReceived = 0.0;
  // Seconds of connect time of all calls, and of the calls this host did not answer (the
  // outbound calls, which the host pays for). Held within 64 bits.
  int64_t connectSeconds = 0;
  int64_t outboundSeconds = 0;
};

// What the fold takes from a call: CallFacts, or a call the report mode has read from them.
template <class Call>
concept FoldedCall = requires(const Call& call) {
  { call.hasConnectTime } -> std::convertible_to<bool>;
  { call.answered } -> std::convertible_to<bool>;     // "Answering" stood beside a connect time
  { call.transferred } -> std::convertible_to<bool>;  // both "Send OK" and "Receive OK"
  { call.connectSeconds } -> std::convertible_to<double>;
  { call.sending } -> std::convertible_to<double>;  // bytes
  { call.received } -> std::convertible_to<double>;
};

// AddRounded of a total or value beyond 2^52, or of a value that is not a number.
int64_t AddRoundedBeyond(int64_t total, double value);

// How the fold sums seconds: total + value, the sum rounded half to even as a whole and held
// within 64 bits; a value that is not a number adds nothing. In line for the usual figures,
// which the folding thread adds several times a call.
inline int64_t AddRounded(int64_t total, double value) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  constexpr int64_t kWholeTwoTo52 = int64_t{1} << 52;
  // Nearly always a whole figure and a total within 2^52: their sum, exact, needs no rounding.
  if (value >= -kTwoTo52 && value <= kTwoTo52 && total >= -kWholeTwoTo52 &&
      total <= kWholeTwoTo52) {
    const auto whole = static_cast<int64_t>(value);
    if (static_cast<double>(whole) == value) return total + whole;
  }
  const auto wideTotal = static_cast<double>(total);
  // Both within 2^52 (a value that is not a number is not): the sum is exact. Below 2^52 it is
  // rounded half to even by adding and taking away 2^52, as the default rounding does; from
  // 2^52 on every double is whole already.
  if (wideTotal >= -kTwoTo52 && wideTotal <= kTwoTo52 && value >= -kTwoTo52 && value <= kTwoTo52) {
    const double sum = wideTotal + value;
    if (sum >= kTwoTo52 || sum <= -kTwoTo52) return static_cast<int64_t>(sum);
    return static_cast<int64_t>(sum >= 0 ? (sum + kTwoTo52) - kTwoTo52
                                         : (sum - kTwoTo52) + kTwoTo52);
  }
  return AddRoundedBeyond(total, value);
}
// RoundedInt64 of a value that is not a whole number within 2^52.
int64_t RoundedInt64Beyond(double value);

// How it stores a figure (a packet size): rounded half to even, held within 64 bits, 0 for a
// value that is not a number. In line for a whole figure, nearly every one, which needs no
// rounding by the library.
inline int64_t RoundedInt64(double value) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  if (value >= -kTwoTo52 && value <= kTwoTo52) {
    const auto whole = static_cast<int64_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  return RoundedInt64Beyond(value);
}

// AddRounded of a whole number from 0 to 2^52 (a plain figure): no test of the value.
inline int64_t AddWhole(int64_t total, double whole) {
  constexpr int64_t kWholeTwoTo52 = int64_t{1} << 52;
  if (total >= -kWholeTwoTo52 && total <= kWholeTwoTo52) return total + static_cast<int64_t>(whole);
  return AddRounded(total, whole);
}

// Adds one call to totals.
template <FoldedCall Call>
void AddCall(CallTotals& totals, const Call& call) {
  totals.calls += 1;
  if (call.hasConnectTime) {
    bool whole = false;
    if constexpr (requires { call.wholeFigures; }) whole = call.wholeFigures;
    if (whole) {
      totals.connectSeconds = AddWhole(totals.connectSeconds, call.connectSeconds);
      if (!call.answered)
        totals.outboundSeconds = AddWhole(totals.outboundSeconds, call.connectSeconds);
    } else {
      totals.connectSeconds = AddRounded(totals.connectSeconds, call.connectSeconds);
      if (!call.answered)
        totals.outboundSeconds = AddRounded(totals.outboundSeconds, call.connectSeconds);
    }
  }
  // A failed call adds no kilobytes.
  if (call.transferred) {
    totals.kbSent += call.sending / 1024.0;
    totals.kbReceived += call.received / 1024.0;
  } else {
    totals.failures += 1;
  }
}

// Adds one count to another (a row to the totals): the whole numbers held within 64 bits.
void AddTotals(CallTotals& into, const CallTotals& from);

}  // namespace tresk::analysis
