/*
 * Words the explanations that follow a file's failure. The functions format what the caller found
 * out and do not look at the disk for the paths themselves. Error numbers come in as arguments
 * instead of being read from errno, which later calls could change. ListingFailureDetail and
 * FileAccessDetail both end in SystemReason's text.
 */
#include "platform/file_failure_detail.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/system.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

std::string_view Doing(FileAccess access) {
  switch (access) {
    case FileAccess::Reading:
      return "reading";
    case FileAccess::Writing:
      return "writing";
    case FileAccess::ReadingOrWriting:
      return "reading or writing";
    // Worded as writing because FileAccessDetail adds ", a new file," after the name.
    case FileAccess::Creating:
      return "writing";
    case FileAccess::Deleting:
      return "deleting";
  }
  // Reached only by a value that is none of the enumerators.
  return "using";
}

bool IsRefusal(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// The last component of a DOS name.
std::string_view NamePart(std::string_view dosName) {
  // The colon counts as a separator here, so C:net.0 gives net.0.
  const std::size_t separator = dosName.find_last_of("\\/:");
  return separator == std::string_view::npos ? dosName : dosName.substr(separator + 1);
}

}  // namespace

std::string UnmappedDriveDetail(char letter) {
  const std::string drive(1, letter);
  return "drive " + drive + ": is not mapped to a directory; set TRESK_DRIVE_" + drive + "=" +
         sys::kDirectoryExample + " (the " + sys::kSystemName + " directory that stands for " +
         drive + ":\\)";
}

std::string MissingDirectoryDetail(std::string_view dosDirectory, const fs::path& looked,
                                   const fs::path& existing) {
  std::string text = "the directory " + std::string(dosDirectory) + " was looked for as " +
                     sys::PathShown(looked) + ", and ";
  // The first name below the existing directory is the one to report: /srv/bbs/NODATA/SUB looked
  // for with /srv/bbs existing leaves NODATA/SUB, so NODATA is named. When no relative path can be
  // formed, the last name of the looked-for path stands in.
  const fs::path relative = looked.lexically_relative(existing);
  const std::string missing = relative.empty() || relative.begin() == relative.end()
                                  ? sys::PathShown(looked.filename())
                                  : sys::PathShown(*relative.begin());
  return text + sys::PathShown(existing) + " holds no " + missing;
}

std::string MissingFileDetail(const fs::path& looked) {
  return "looked for as " + sys::PathShown(looked);
}

std::string SystemReason(int error) {
  // Copied into a string at once, since strerror may reuse its buffer on a later call.
  std::string reason = std::strerror(error);
  if (error == EMFILE) {
    if (const std::optional<uint64_t> limit = sys::OpenFileLimit()) {
      reason += " (this process may hold " + std::to_string(*limit) +
                " at once; raise the limit, as ulimit -n does)";
    }
  }
  return reason;
}

std::string ListingFailureDetail(const fs::path& dir, std::string_view name, int error) {
  return "listing " + sys::PathShown(dir) + " to find " + std::string(name) +
         " in any letter case failed: " + SystemReason(error);
}

std::string FileAccessDetail(FileAccess access, std::string_view dosName,
                             std::string_view dosDirectory, const fs::path& path, int error) {
  const std::string nativeDirectory = sys::PathText(path.parent_path());
  const std::string shown = sys::PathShown(path.parent_path());
  // Before the host's paths are known a directory has no DOS name but its Linux one.
  const std::string where =
      dosDirectory == nativeDirectory ? shown : std::string(dosDirectory) + " (" + shown + ")";
  // Creating net.0 with EACCES reads "writing net.0, a new file, in", the directory, then "was
  // refused:" and the reason; an error outside IsRefusal's three reads "failed:".
  return std::string(Doing(access)) + " " + std::string(NamePart(dosName)) +
         (access == FileAccess::Creating ? ", a new file," : "") + " in " + where + " " +
         (IsRefusal(error) ? "was refused: " : "failed: ") + SystemReason(error);
}

}  // namespace tresk::platform
