#pragma once
// Every file the program opens goes through TracedOpen, which first writes the request into the
// open trace (file number 9), so a run that stops leaves the failing request as the trace's last
// block.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tresk {

constexpr int16_t kTraceFileNumber = 9;

// Writes the five trace lines, then opens the file in the way the mode word ("INPUT", "OUTPUT",
// "APPEND", "BINARY", "RANDOM", compared exactly) and, for BINARY and RANDOM, the access word
// ("READ", "WRITE", anything else for both) select. Any other mode word opens nothing.
void TracedOpen(std::string_view fileName, std::string_view modeWord, std::string_view accessWord,
                int16_t fileNumber, int32_t recordLength);

// "Y" when the file is there and not empty; "N" otherwise. An empty file is deleted; a missing
// one is left missing.
std::string FileExists(std::string_view fileName);

// "OPEN" (any request word holding OPEN): creates a fresh trace file in the current directory
// on number 9 and sets traceName. Otherwise "CLOSE": closes the trace, returns to the main
// directory and deletes the trace file.
void OpenTrace(std::string& traceName, std::string_view requestWord);

// Where the open trace was created (empty while there is none). "CLOSE" deletes it there, so a
// run started outside the main directory still ends without an error or a trace left behind.
std::filesystem::path TraceFilePath();

// How long "OPEN" waits for the clock to give a trace name whose file holds no data before it
// gives up (3 seconds unless changed; tests shorten it).
void SetTraceNameWait(std::chrono::milliseconds limit);

}  // namespace tresk
