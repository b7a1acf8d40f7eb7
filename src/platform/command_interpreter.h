#pragma once
// The few commands of the DOS command interpreter that the program issues, interpreted here:
// a drive change ("C:"), "cd [path]", "copy SOURCE DEST" and "type FILE", each with an optional
// "> NUL" that discards its output. Output goes to the screen. Nothing is ever handed to a
// system shell, so no text from the host's files can run a command.
//
// "cd" and "type" take the whole rest of the line as their one name, blanks included. "copy"
// takes two names separated by blanks; a name that holds blanks is written in double quotes
// ("copy \"C:\my logs\network.log\" C:\DATA\netlog93.006 > NUL").

#include <optional>
#include <string>
#include <string_view>

namespace tresk::platform {

// A copy that did not happen: the names as given and why, in the words of the system's own
// error texts, for the caller's warning.
struct FailedCopy {
  std::string source;
  std::string destination;
  std::string reason;
};

struct CommandOutcome {
  std::optional<FailedCopy> failedCopy;
};

struct CopyOutcome {
  bool copied = false;
  std::string reason;  // why not, when not copied
};

// Runs one command line and returns when it is done. Unknown commands show
// "Bad command or file name"; a failing command shows the interpreter's message and the run
// goes on. A copy that fails keeps any older destination whole and is reported in the outcome;
// what it means for the run is the caller's to decide.
CommandOutcome RunCommandLine(std::string_view commandLine);

// The copy and type commands with their names given apart, for callers that hold the names
// already. showOutput false is the "> NUL" of the command line. TypeFile returns whether it did
// its work.
CopyOutcome CopyFile(std::string_view source, std::string_view destination, bool showOutput = true);
bool TypeFile(std::string_view dosName, bool showOutput = true);

}  // namespace tresk::platform
