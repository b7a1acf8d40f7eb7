#pragma once
// The clock of the machine: today's date and the time of day, in local time.

#include <string>

namespace tresk::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date as "MM-DD-YYYY".
  virtual std::string DateText() const = 0;
  // Seconds since midnight, with fractions.
  virtual double SecondsOfDay() const = 0;
};

class SystemClock : public Clock {
 public:
  std::string DateText() const override;
  double SecondsOfDay() const override;
};

// A clock that always tells the same moment; tests set it.
class FixedClock : public Clock {
 public:
  FixedClock(std::string date, double seconds) : date_(std::move(date)), seconds_(seconds) {}
  std::string DateText() const override { return date_; }
  double SecondsOfDay() const override { return seconds_; }
  void Set(std::string date, double seconds) {
    date_ = std::move(date);
    seconds_ = seconds;
  }

 private:
  std::string date_;
  double seconds_;
};

// The clock every part of the program reads. The system clock unless one was installed.
const Clock& TheClock();
// Installs a clock (not owned) in place of the system clock; nullptr restores the system clock.
void UseClock(const Clock* clock);

}  // namespace tresk::platform
