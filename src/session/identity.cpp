/*
 * Defines the shared identity strings; static initialisers in other source files must not rely on
 * them.
 */
#include "session/identity.h"

#include "tresk_version.h"

namespace tresk::session {

const std::string ProgramTitle = "ODAX Network Log Analyser";
const std::string ProgramShortName = "TRESK";
const std::string ProgramVersion = TRESK_VERSION;
const std::string ProgramDate = "7th January 1993";

}  // namespace tresk::session
