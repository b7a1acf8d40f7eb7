#pragma once
// Every file the program opens goes through TracedOpen, which first writes the request into the
// open trace (file number 9), so a run that stops leaves the failing request as the trace's last
// block.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "session/host_session.h"

namespace tresk::session {

constexpr int16_t kTraceFileNumber = 9;

// Writes the five trace lines (the file, the way in the host's words, the number, the record
// length), then opens the file in that way on that number. Access::ReadWrite is the open that
// states no access: for Binary and Random it falls back to writing only, then reading only.
platform::DosFile TracedOpen(HostSession& host, std::string_view fileName, platform::OpenWay way,
                             int16_t fileNumber);

// Whether the file is there and not empty. Neither an empty file nor a missing one is touched.
// Traced as a Binary open for reading under the lowest free file number.
bool FileExists(HostSession& host, std::string_view fileName);

// Creates a fresh trace file in the current directory on number 9 and gives its name; it waits
// at most the session's trace name wait for the clock to give a name whose file holds no data.
std::string StartTrace(HostSession& host);
// Closes the trace, returns to the main directory (a DOS path; none when blank) and deletes the
// trace file where it was created (session.trace().path), so a run started outside the main
// directory still ends without an error or a trace left behind. A traceName that is not the
// session's trace is deleted by that name.
void EndTrace(HostSession& host, std::string_view traceName, std::string_view mainDir = {});

}  // namespace tresk::session
