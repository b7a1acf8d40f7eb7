#pragma once
// The program's identity strings, read by the banner, the trace, the messages and --version.

#include <string>

namespace tresk::session {

extern const std::string ProgramTitle;
extern const std::string ProgramShortName;
extern const std::string ProgramVersion;
extern const std::string ProgramDate;

}  // namespace tresk::session
