#pragma once
// The few commands of the DOS command interpreter that the program issues, interpreted here:
// a drive change ("C:"), "cd [path]", "copy SOURCE DEST" and "type FILE", each with an optional
// "> NUL" that discards its output. Output goes to the screen. Nothing is ever handed to a
// system shell, so no text from the host's files can run a command.

#include <string_view>

namespace tresk::platform {

// Runs one command line and returns when it is done. Unknown commands show
// "Bad command or file name"; a failing command shows the interpreter's message and the run
// goes on. A copy that fails keeps any older destination whole, warns on standard error and
// marks the run as failed (its exit status becomes non-zero).
void RunCommandLine(std::string_view commandLine);

}  // namespace tresk::platform
