/*
 * Fills the program's title, short name, version and date strings, which stay empty until
 * SetIdentityStrings runs.
 */
#include "common/identity.h"

namespace tresk {

std::string ProgramTitle;
std::string ProgramShortName;
std::string ProgramVersion;
std::string ProgramDate;

void SetIdentityStrings() {
  ProgramTitle = "ODAX Network Log Analyser";
  ProgramShortName = "TRESK";
  ProgramVersion = "5.60.00";
  ProgramDate = "7th January 1993";
}

}  // namespace tresk
