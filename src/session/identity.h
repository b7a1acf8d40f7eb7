#pragma once
// The program's identity strings, set first by the run and read by the banner and the trace.

#include <string>

namespace tresk {

extern std::string ProgramTitle;
extern std::string ProgramShortName;
extern std::string ProgramVersion;
extern std::string ProgramDate;

void SetIdentityStrings();

}  // namespace tresk
