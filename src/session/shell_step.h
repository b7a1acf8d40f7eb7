#pragma once
// The console's shell step: an operation carried out with the cursor one row up (below row 10)
// and put back on its row afterwards, as the host's tools leave the screen after a command.

#include <string_view>

#include "platform/shell_operations.h"
#include "session/host_session.h"

namespace tresk::session {

// Runs one operation through the session. A failed copy is warned about on standard error and
// noted as a deferred failure of the session.
void RunShell(HostSession& host, const platform::ShellOperation& operation);

// Makes the drive of a DOS path current (when it names one), then the path itself, as two
// shell steps. Trailing blanks and one trailing backslash are dropped; a bare drive means its
// root; an empty path shows the current directory. A drive or directory that cannot be made
// current is "Path not found" naming the path: nothing after it may be created elsewhere.
void ChangeDir(HostSession& host, std::string_view path);

}  // namespace tresk::session
