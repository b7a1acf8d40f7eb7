#include "session/screen_layout.h"

#include <iostream>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/command_interpreter.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "session/identity.h"

namespace tresk {

namespace {

constexpr int kBannerLines = 9;
constexpr int kStatusRow = 9;
constexpr int kScrollTop = 10;
constexpr int kScrollBottom = 24;

std::function<void(std::string_view)>& CommandRunner() {
  static std::function<void(std::string_view)> runner;
  return runner;
}

void WarnCopyFailed(const platform::FailedCopy& failed) {
  const std::string name = ProgramShortName.empty() ? std::string("tresk") : ProgramShortName;
  std::cerr << name << ": copy " << failed.source << " to " << failed.destination
            << " failed: " << failed.reason << std::endl;
  NoteDeferredFailure();
}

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
      throw RunError("Illegal function call", "banner line " + std::to_string(line));
  }
}

void ShowBanner(int16_t fileNumber) {
  platform::Screen& screen = platform::TheScreen();
  ResetView();
  screen.ClearViewPort();
  for (int line = 1; line <= kBannerLines; ++line) screen.PrintLine(BannerLine(line));
  if (fileNumber > 0) {
    for (int line = 1; line <= kBannerLines; ++line) {
      platform::WriteLine(fileNumber, BannerLine(line));
    }
  }
}

void ResetView() {
  platform::TheScreen().SetWholeScreenView();
}

void ShowStatus(std::string_view message) {
  platform::Screen& screen = platform::TheScreen();
  screen.SetWholeScreenView();
  screen.Locate(kStatusRow, 1);
  screen.PrintLine(std::string(78, ' '));
  screen.Locate(kStatusRow, 1);
  screen.PrintLine(message);
  screen.SetViewPort(kScrollTop, kScrollBottom);
  screen.ClearViewPort();
}

void RunShell(std::string_view commandLine) {
  platform::Screen& screen = platform::TheScreen();
  const int row = screen.CursorRow();
  if (row > kScrollTop) screen.Locate(row - 1, 1);
  if (CommandRunner()) {
    CommandRunner()(commandLine);
  } else if (const auto failed = platform::RunCommandLine(commandLine).failedCopy) {
    WarnCopyFailed(*failed);
  }
  screen.Locate(row, 1);
}

void ChangeDir(std::string_view path) {
  const std::string p = TrimPath(path);
  if (p.size() >= 2 && p[1] == ':') RunShell(p.substr(0, 2) + " > NUL");
  RunShell("cd " + DirSpec(p));
}

void UseCommandRunner(std::function<void(std::string_view)> runner) {
  CommandRunner() = std::move(runner);
}

}  // namespace tresk
