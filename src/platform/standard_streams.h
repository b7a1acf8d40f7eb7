#pragma once
// What the program's standard streams are connected to.

namespace tresk::platform {

// True when standard output and standard error are both a terminal, so that a message shown on
// the screen is already in front of the user and need not be written to standard error again.
bool ScreenShowsOnStandardError();

}  // namespace tresk::platform
