#pragma once
// What the program says about itself when asked on the command line (--help, -h, /?, --version),
// before and instead of a run.

#include <string>
#include <vector>

namespace tresk::classic {

enum class InfoRequest { None, Usage, Version };

// The request that the whole command line is, its arguments joined by blanks: exactly "--help",
// "-h" or "/?" asks for the usage, exactly "--version" for the version line. Anything else, also
// these words among others or beside an empty argument, is a command line for a run and gives
// None, so the host's own command lines never change meaning.
InfoRequest InfoRequestOf(const std::vector<std::string>& arguments);

// The usage text, several lines, each ending in a line end.
std::string UsageText();

// The title and version, one line ending in a line end.
std::string VersionText();

}  // namespace tresk::classic
