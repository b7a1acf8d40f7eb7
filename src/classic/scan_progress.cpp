/*
 * Turns a day's place in the window into a fixed-width percentage, redrawn at one screen position.
 */
#include "classic/scan_progress.h"

#include <cmath>

#include "platform/screen.h"

namespace tresk::classic {

void ScreenProgress::DayReached(int32_t day, DayWindow window) {
  platform::Screen& screen = platform::TheScreen();
  screen.Locate(10, 1);
  screen.Print(ProgressText(ProgressValue(day, window.firstDay, window.lastDay)));
}

double ProgressValue(int32_t day, int32_t firstDay, int32_t lastDay) {
  // The + 1 keeps a one-day window from dividing by zero; day 3 of 0 to 6 gives 300 / 7, shown as
  // " 43%".
  return static_cast<double>(day - firstDay) * 100.0 / static_cast<double>(lastDay - firstDay + 1);
}

std::string ProgressText(double value) {
  std::string digits = std::to_string(static_cast<long long>(std::round(value)));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return "Progress    " + digits + "%";
}

}  // namespace tresk::classic
