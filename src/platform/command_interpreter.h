#pragma once
// The few commands of the DOS command interpreter that the program issues, interpreted here:
// a drive change ("C:"), "cd [path]", "copy SOURCE DEST" and "type FILE", each with an optional
// "> NUL" that discards its output. Output goes to the screen. Nothing is ever handed to a
// system shell, so no text from the host's files can run a command.
//
// "cd" and "type" take the whole rest of the line as their one name, blanks included. "copy"
// takes two names separated by blanks; a name that holds blanks is written in double quotes
// ("copy \"C:\my logs\network.log\" C:\DATA\netlog93.006 > NUL").

#include <string_view>

namespace tresk::platform {

// Runs one command line and returns when it is done. Unknown commands show
// "Bad command or file name"; a failing command shows the interpreter's message and the run
// goes on. A copy that fails keeps any older destination whole, warns on standard error and
// marks the run as failed (its exit status becomes non-zero).
void RunCommandLine(std::string_view commandLine);

// The copy and type commands with their names given apart, for callers that hold the names
// already. showOutput false is the "> NUL" of the command line. Both return whether they did
// their work; a failing copy warns and marks the run as failed just as the command does.
bool CopyFile(std::string_view source, std::string_view destination, bool showOutput = true);
bool TypeFile(std::string_view dosName, bool showOutput = true);

}  // namespace tresk::platform
