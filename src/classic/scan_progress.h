#pragma once
// How far the scan of the day window is, told to whoever shows it: in a run the progress line on
// row 10 of the screen.

#include <cstdint>
#include <string>

#include "classic/day_window.h"

namespace tresk::classic {

// What the scan tells as it goes; it draws nothing itself.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // The day of the window whose file is looked for next.
  virtual void DayReached(int32_t day, DayWindow window) = 0;
};

// The progress line of a run: "Progress    ###%" at row 10, column 1.
class ScreenProgress final : public ScanProgress {
 public:
  void DayReached(int32_t day, DayWindow window) override;
};

// Share of the window done when day d is reached, in percent: 0 for the first day, never 100.
double ProgressValue(int32_t day, int32_t firstDay, int32_t lastDay);
// "Progress    ###%": the value right-aligned in three positions, a half rounded away from zero.
std::string ProgressText(double value);

}  // namespace tresk::classic
