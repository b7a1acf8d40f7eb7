/*
 * Draws the banner and the status line and sets the area that scrolls. ShowStatus leaves output
 * confined to the rows below the status line, while ShowBanner and ResetView go back to the whole
 * screen.
 */
#include "session/screen_layout.h"

#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "session/identity.h"

namespace tresk::session {

namespace {

constexpr int kBannerLines = 9;
// Shares its row with the ninth banner line, which is empty, so a status message covers no banner
// text.
constexpr int kStatusRow = 9;
constexpr int kScrollTop = 10;
constexpr int kScrollBottom = 24;

}  // namespace

std::string BannerLine(int line) {
  switch (line) {
    case 1:
      return ProgramTitle + " " + ProgramVersion;
    case 2:
      return std::string(BannerLine(1).size(), '=');
    case 4:
      return "Written for the ODAX bulletin-board host, version of " + ProgramDate;
    case 5:
      return "Project home: the TRESK source repository";
    case 6:
      return "Questions and faults: the TRESK issue tracker";
    case 7:
      return "Network node: none listed";
    case 3:
    case 8:
    case 9:
      return "";
    default:
      throw base::RunError("Illegal function call", "banner line " + std::to_string(line));
  }
}

void ShowBanner(platform::DosFile* reportFile) {
  platform::Screen& screen = platform::TheScreen();
  // The whole screen has to be the view before clearing, or a view port left by ShowStatus would
  // limit what is cleared.
  ResetView();
  screen.ClearViewPort();
  for (int line = 1; line <= kBannerLines; ++line) screen.PrintLine(BannerLine(line));
  if (reportFile != nullptr) {
    for (int line = 1; line <= kBannerLines; ++line) reportFile->WriteLine(BannerLine(line));
  }
}

void ResetView() {
  platform::TheScreen().SetWholeScreenView();
}

void ShowStatus(std::string_view message) {
  platform::Screen& screen = platform::TheScreen();
  screen.SetWholeScreenView();
  screen.Locate(kStatusRow, 1);
  // Blanks out the old message first, since a shorter new one would leave its tail; printing moves
  // the cursor, hence the second Locate.
  screen.PrintLine(std::string(78, ' '));
  screen.Locate(kStatusRow, 1);
  screen.PrintLine(message);
  screen.SetViewPort(kScrollTop, kScrollBottom);
  screen.ClearViewPort();
}

}  // namespace tresk::session
