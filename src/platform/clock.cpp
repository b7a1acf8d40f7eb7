/*
 * Takes one sample of the system clock for each reading and splits it into local calendar parts
 * and a fraction of a second. A pointer kept here decides which clock callers get; it is neither
 * owned nor locked, so an installed clock must stay alive until it is replaced.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/system.h"

namespace tresk::platform {

namespace {
const Clock* installed = nullptr;

struct LocalNow {
  std::tm parts{};
  double fraction = 0.0;
};

LocalNow Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  LocalNow now;
  now.parts = sys::LocalTime(static_cast<std::time_t>(micros / 1000000));
  // Taken from the same sample as the parts: 1,250,000 microseconds gives second 1 and fraction
  // 0.25.
  now.fraction = static_cast<double>(micros % 1000000) / 1e6;
  return now;
}
}  // namespace

std::string SystemClock::DateText() const {
  const LocalNow now = Now();
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.parts.tm_mon + 1, now.parts.tm_mday,
                now.parts.tm_year + 1900);
  return text;
}

double SystemClock::SecondsOfDay() const {
  const LocalNow now = Now();
  return now.parts.tm_hour * 3600.0 + now.parts.tm_min * 60.0 + now.parts.tm_sec + now.fraction;
}

const Clock& TheClock() {
  static const SystemClock systemClock;
  return installed ? *installed : systemClock;
}

void UseClock(const Clock* clock) {
  installed = clock;
}

}  // namespace tresk::platform
