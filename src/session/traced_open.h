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

// Writes the five trace lines, then opens the file in the way the mode word ("INPUT", "OUTPUT",
// "APPEND", "BINARY", "RANDOM", compared exactly) and, for BINARY and RANDOM, the access word
// ("READ", "WRITE", anything else for both) select. Any other mode word opens nothing and gives
// a handle that is not open.
platform::DosFile TracedOpen(HostSession& session, std::string_view fileName,
                             std::string_view modeWord, std::string_view accessWord,
                             int16_t fileNumber, int32_t recordLength);

// "Y" when the file is there and not empty; "N" otherwise. An empty file is deleted; a missing
// one is left missing. Traced under the lowest free file number.
std::string FileExists(HostSession& session, std::string_view fileName);

// "OPEN" (any request word holding OPEN): creates a fresh trace file in the current directory
// on number 9 and sets traceName; it waits at most the session's trace name wait for the clock
// to give a name whose file holds no data. Otherwise "CLOSE": closes the trace, returns to the
// main directory (a DOS path; none when blank) and deletes the trace file where it was created
// (session.trace().path), so a run started outside the main directory still ends without an
// error or a trace left behind.
void OpenTrace(HostSession& session, std::string& traceName, std::string_view requestWord,
               std::string_view mainDir = {});

}  // namespace tresk::session
