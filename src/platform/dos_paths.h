#pragma once
// Where the host's DOS names lead on this system: drive letters mapped to directories, a current
// drive and a current directory on each, and names resolved one component at a time ignoring
// case (in the spelling on disk), through the directory listings of the run.
//
// A TRESK_DRIVE_<letter> of the environment wins over any mapping made here; it is read each
// time the drive's root is asked for.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_listings.h"

namespace tresk::platform {

// A DOS name resolved: its drive, the drive's root and the components below it.
struct ResolvedDosName {
  char drive = 0;
  std::filesystem::path root;
  std::vector<std::string> parts;
  bool complete = true;  // every component was found on disk
  std::filesystem::path Path() const;
};

class DosPaths {
 public:
  // The letterless drive is rooted at the root of the process's working directory ("/" on
  // Linux), and follows that directory until it is changed here.
  DosPaths();

  // "\" and "/" both separate, every component is matched case-insensitively (an exact match
  // first), "." and ".." never leave the drive's root, and a component that does not exist keeps
  // the name as written. "Bad file name" for a NUL in it; a drive with no mapping is
  // "Path not found"; a directory on the way that cannot be listed (DirectoryListings) fails.
  ResolvedDosName Resolve(std::string_view dosName);

  // Where a drive lies: TRESK_DRIVE_<letter>, else what MapDrive gave it.
  std::optional<std::filesystem::path> DriveRoot(char letter) const;
  // The same, and for drive 0 (no letter) the letterless drive's root.
  std::optional<std::filesystem::path> RootOf(char drive) const;
  char currentDrive() const { return currentDrive_; }
  // A drive's current directory as the names below its root.
  std::vector<std::string> CurrentParts(char drive) const;
  // The current directory as a native path.
  std::filesystem::path CurrentNativeDirectory() const;
  // The current directory in DOS form (for example C:\ODAX), as "cd" shows it.
  std::string CurrentDirectoryText() const;
  // The DOS directory a name stands in: the name up to its last separator, or the current
  // directory for a bare name.
  std::string DosDirectoryOf(std::string_view dosName) const;

  bool ChangeDrive(char letter);
  bool ChangeDirectory(std::string_view dosPath);
  bool ChangeToNativeDirectory(const std::filesystem::path& directory);
  void MapDrive(char letter, const std::filesystem::path& root);
  // Makes the drive current, standing in the directory the parts name below its root.
  void StandOn(char drive, std::vector<std::string> parts);
  // Roots the letterless drive at root, standing in parts below it.
  void RootLetterlessDrive(std::filesystem::path root, std::vector<std::string> parts);

  DirectoryListings& listings() { return listings_; }
  const DirectoryListings& listings() const { return listings_; }

 private:
  // Resolves the components below the drive's root (fromRoot) or its current directory.
  ResolvedDosName ResolveComponents(char drive, bool fromRoot, std::vector<std::string> components,
                                    const std::string& subject);
  // Makes the resolved name the current directory of its drive when all of it was found and it
  // is a directory; false, with nothing changed, otherwise.
  bool TakeAsCurrentDirectory(ResolvedDosName resolved);
  // The entry of dir whose name is component, exactly or else ignoring case; nothing when none.
  // A directory that cannot be listed is a failure about subject.
  std::optional<std::string> FindEntry(const std::filesystem::path& dir,
                                       const std::string& component, const std::string& subject);

  std::map<char, std::filesystem::path> mapped_;
  char currentDrive_ = 0;  // 0 is the drive without a letter, rooted at "/" until a run pins it
  // "/" on Linux; on Windows the root of the drive the process stands on.
  std::filesystem::path letterlessRoot_ = "/";
  // Current directory of each drive as the names found on disk below its root. The letterless
  // drive follows the process's working directory until it is changed here.
  std::map<char, std::vector<std::string>> directories_;
  DirectoryListings listings_;
};

// True when the path names a directory, a link to one included.
bool IsDirectory(const std::filesystem::path& path);

}  // namespace tresk::platform
