#pragma once
// The console layout of the program: banner on rows 1 to 9, status line on row 9, scrolling area
// rows 10 to 24.

#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace tresk::session {

// The nine banner lines.
std::string BannerLine(int line);
// Clears the screen and shows the banner; with a report file also writes the banner lines
// into it.
void ShowBanner(platform::DosFile* reportFile = nullptr);
void ResetView();
void ShowStatus(std::string_view message);
}  // namespace tresk::session
