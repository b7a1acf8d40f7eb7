#pragma once
// The console layout of the program: banner on rows 1 to 9, status line on row 9, scrolling area
// rows 10 to 24; and the command shell.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tresk {

// The nine banner lines.
std::string BannerLine(int line);
// Clears the screen and shows the banner; with a file number above 0 also writes the banner
// lines into that file.
void ShowBanner(int16_t fileNumber);
void ResetView();
void ShowStatus(std::string_view message);
// Runs one command line through the command interpreter, keeping the cursor on its row.
void RunShell(std::string_view commandLine);
void ChangeDir(std::string_view path);

// What RunShell hands its command line to: the built-in command interpreter unless tests put
// something else there; an empty function restores the interpreter.
void UseCommandRunner(std::function<void(std::string_view)> runner);

}  // namespace tresk
