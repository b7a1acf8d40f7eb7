#pragma once
// The host's error texts for what failed on a file, chosen from the system's errno values, and
// the failures that name a file that is not there. One place for the texts of opening,
// writing, deleting and testing files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "platform/dos_paths.h"

namespace tresk::platform {

// The failure of an open, a delete or a status test.
const char* OpenErrorText(int error);
// The failure of a write or of the close that ends one.
const char* WriteErrorText(int error);
// True for the errno values of a refusal (no permission, a read-only file system).
bool AccessRefused(int error);

// What the line after "File not found" or "Path not found" says about a name that leads nowhere.
std::string MissingDetail(const DosPaths& paths, const std::filesystem::path& path,
                          std::string_view dosName);
// A name that does not exist: its file is missing, or a directory on the way to it is.
[[noreturn]] void FailMissing(const DosPaths& paths, const std::filesystem::path& path,
                              const std::string& subject);

// "#<number>", as "Bad file name or number" names a number.
std::string NumberSubject(int16_t number);

}  // namespace tresk::platform
