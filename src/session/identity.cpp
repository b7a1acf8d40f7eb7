#include "session/identity.h"

#include "tresk_version.h"

namespace tresk {

std::string ProgramTitle;
std::string ProgramShortName;
std::string ProgramVersion;
std::string ProgramDate;

void SetIdentityStrings() {
  ProgramTitle = "ODAX Network Log Analyser";
  ProgramShortName = "TRESK";
  ProgramVersion = TRESK_VERSION;
  ProgramDate = "7th January 1993";
}

}  // namespace tresk
