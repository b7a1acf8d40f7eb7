#pragma once
// The command tail of a classic run (its arguments joined by blanks), read once before the run
// starts into what the run takes from it. Each part is raised where the run comes to it: the
// warnings before anything is touched, a missing NETWORKID= at the start-up checks, a DAYS=
// beyond 16 bits when the day window is made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/run_error.h"

namespace tresk::classic {

struct RunOptions {
  // NETWORKID= stands in the tail, in any letter case.
  bool networkIdGiven = false;
  // The DAYS= value (DaysOption), or the "Overflow" it is when it lies beyond 16 bits.
  std::variant<int16_t, base::RunError> days = int16_t{7};
  // What the sysop is told about the tail (CommandLineWarnings).
  std::vector<std::string> warnings;

  // The DAYS= value; throws the RunError it holds.
  int16_t Days() const;
};

RunOptions ReadRunOptions(std::string_view commandTail);

}  // namespace tresk::classic
