// Linked into tresk_fixed_clock, the analyser whose clock tells the moment TRESK_TEST_NOW names
// ("2026-12-22 09:30:00") and stands still: for end-to-end runs where no faketime can reach the
// process, such as a Windows build under Wine. The clock is installed before main runs; without
// a readable moment the program stops at once, so a run can never fall back to today.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"

namespace {

tresk::platform::FixedClock& TestClock() {
  static tresk::platform::FixedClock clock("", 0.0);
  return clock;
}

bool InstallTestClock() {
  const char* now = std::getenv("TRESK_TEST_NOW");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char end = 0;
  if (now == nullptr ||
      std::sscanf(now, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                  &end) != 6 ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    std::fprintf(stderr, "tresk_fixed_clock: TRESK_TEST_NOW must be \"YYYY-MM-DD hh:mm:ss\"\n");
    std::exit(125);
  }
  char date[40];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", month, day, year);
  TestClock().Set(date, hour * 3600.0 + minute * 60.0 + second);
  tresk::platform::UseClock(&TestClock());
  return true;
}

const bool installed = InstallTestClock();

}  // namespace
