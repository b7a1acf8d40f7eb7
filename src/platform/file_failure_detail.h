#pragma once
// The line that follows a file's failure ("Path not found: C:\ODAX\NODATA\net.0"): where the
// host's DOS name led on this system, what was being done, and what to do about it. Native
// paths are shown in the host's bytes (sys::PathText), as every text of a message is.

#include <filesystem>
#include <string>
#include <string_view>

namespace tresk::platform {

enum class FileAccess {
  Reading,
  Writing,
  ReadingOrWriting,
  Creating,  // writing a file that is not there yet
  Deleting,
};

// A drive letter that no directory stands for.
std::string UnmappedDriveDetail(char letter);

// A directory on the way that is not there: the DOS directory as the host wrote it, the native
// directory it was looked for as, and the last directory on the way that does exist.
std::string MissingDirectoryDetail(std::string_view dosDirectory,
                                   const std::filesystem::path& looked,
                                   const std::filesystem::path& existing);

// A file that is not there.
std::string MissingFileDetail(const std::filesystem::path& looked);

// The system's reason for an error number as a message gives it; for too many open files, with
// the most this process may hold and how that is raised.
std::string SystemReason(int error);

// A directory that could not be listed to find a name in another letter case, and why.
std::string ListingFailureDetail(const std::filesystem::path& dir, std::string_view name,
                                 int error);

// A refusal or failure of the system while reading or writing the file: which file, in which DOS
// and native directory, and the system's reason for the error number.
std::string FileAccessDetail(FileAccess access, std::string_view dosName,
                             std::string_view dosDirectory, const std::filesystem::path& path,
                             int error);

}  // namespace tresk::platform
