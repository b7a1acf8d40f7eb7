#include "platform/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace tresk::platform {

namespace {
const Clock* installed = nullptr;

struct LocalNow {
  std::tm parts{};
  double fraction = 0.0;
};

LocalNow Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  LocalNow now;
  const time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &now.parts);
  now.fraction = tv.tv_usec / 1e6;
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
