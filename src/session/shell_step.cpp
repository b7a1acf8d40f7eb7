#include "session/shell_step.h"

#include <string>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/error_output.h"
#include "platform/screen.h"
#include "session/identity.h"

namespace tresk::session {

namespace {

constexpr int kScrollTop = 10;

void WarnCopyFailed(HostSession& host, const platform::FailedCopy& failed) {
  const std::string name = ProgramShortName.empty() ? std::string("tresk") : ProgramShortName;
  platform::WriteErrorLine(name + ": copy " + failed.source + " to " + failed.destination +
                           " failed: " + failed.reason);
  try {
    platform::WriteErrorLine(name + ": " + failed.destination + " is " +
                             host.files().ResolvePath(failed.destination).string() +
                             "; the day file there stays as it was");
  } catch (const base::RunError&) {
    // A name that leads nowhere: its failure above says so.
  }
  host.NoteDeferredFailure();
}

platform::ShellOutcome RunShellStep(HostSession& host, const platform::ShellOperation& operation) {
  platform::Screen& screen = platform::TheScreen();
  const int row = screen.CursorRow();
  if (row > kScrollTop) screen.Locate(row - 1, 1);
  platform::ShellOutcome outcome = host.RunOperation(operation);
  if (outcome.failedCopy) WarnCopyFailed(host, *outcome.failedCopy);
  screen.Locate(row, 1);
  return outcome;
}

}  // namespace

void RunShell(HostSession& host, const platform::ShellOperation& operation) {
  RunShellStep(host, operation);
}

void ChangeDir(HostSession& host, std::string_view path) {
  const std::string p = base::TrimPath(path);
  // A change that cannot be made stops the run: the files after it would be looked for, and
  // created, wherever the run happens to be.
  if (p.size() >= 2 && p[1] == ':' &&
      RunShellStep(host, platform::DriveChange{p[0]}).changeRefused) {
    throw host.files().DirectoryNotFound(p);
  }
  if (RunShellStep(host, platform::DirectoryChange{std::string(base::Trimmed(base::DirSpec(p)))})
          .changeRefused) {
    throw host.files().DirectoryNotFound(p);
  }
}

}  // namespace tresk::session
