#pragma once
// Files with the semantics of the host's DOS file system over a Linux tree: numbered open
// files (1 to 255), DOS paths with drive letters resolved case-insensitively, shared opening
// without locks, text lines ending in CR LF. Every failure throws RunError with the DOS error
// text ("File not found", "Path not found", ...) and the file's name.
//
// What it writes it never writes through a link: a file it creates is made afresh, a file it
// replaces is written beside its name and renamed over it, and an existing file is opened for
// writing only under its own name. A FIFO, device or socket under a file's name is never opened.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "platform/dos_file.h"
#include "platform/open_way.h"

namespace tresk::platform {

// What is found under a name, following links.
enum class FileKind { Missing, File, Directory, Fifo, Device, Socket };

// The host's DOS file system over a Linux tree: drive letters mapped to directories, a current
// drive and a current directory on each, names resolved one component at a time ignoring case,
// and the numbered open files (1 to 255) of one run. Opening is shared, without locks.
class DosFileSystem {
 public:
  DosFileSystem();
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // Opens the named file under the number in the given way. A number outside 1..255 is "Bad file
  // name or number", one already in use "File already open".
  DosFile Open(std::string_view dosName, const OpenWay& way, int16_t number);
  bool IsOpen(int16_t number) const;
  // The lowest number not in use; "Too many files" when all are.
  int16_t FreeNumber() const;

  // Deletes a file by name ("File not found" when there is none, "File already open" while this
  // program has it open).
  void Delete(std::string_view dosName);

  // True when the named file is there; false when it is missing from a directory that exists.
  // A missing directory is "Path not found". Creates nothing.
  bool IsPresent(std::string_view dosName);
  // What the name holds, a link followed ("Path not found" as for IsPresent).
  FileKind KindOf(std::string_view dosName);
  // True when an in-place Output may take the name: nothing is there, or an empty plain file
  // with no other name.
  bool IsFreeForNewFile(std::string_view dosName);

  // Names not found as written are looked up in a listing of their directory, read once and
  // kept for the run; the run's own changes drop it. Changes made outside the file system
  // object (a copy renamed into place) are told here.
  void NoteNamesChanged(const std::filesystem::path& directory);
  // How many directory listings were read (for tests and benchmarks).
  std::size_t DirectoryReads() const;

  // The current drive and directory, used for names without a drive or a leading backslash.
  // Before any drive is mapped, the current directory is the process's working directory on a
  // drive with no letter, whose root is "/" (on Windows the root of the drive the process stood
  // on when the file system was made).
  // Changing to a directory that does not exist leaves things as they were and returns false;
  // DirectoryNotFound is then the failure that names it and where it led.
  bool ChangeDrive(char letter);
  bool ChangeDirectory(std::string_view dosPath);
  // The same for a directory named as this system names it (where the report mode reads a
  // host): a Windows path that begins with its own drive (C:\bbs\ODAX) makes the drive with no
  // letter stand there, rooted at that drive's root, as a run started in it stands; no host's
  // drive letter is mapped by it.
  bool ChangeToNativeDirectory(const std::filesystem::path& directory);
  base::RunError DirectoryNotFound(std::string_view dosPath);
  // The current directory in DOS form (for example C:\ODAX), as "cd" shows it.
  std::string CurrentDirectoryText();

  // Drive letters and where they lie. TRESK_DRIVE_<letter> in the environment wins over anything
  // else. MapDriveOfMainDir maps the drive of a DOS path such as C:\ODAX to what remains of the
  // current directory once the path's own components are taken off its end (started in
  // /srv/bbs/ODAX, C: becomes /srv/bbs); it maps no letter when the path has no drive letter,
  // the drive is already mapped, or the components do not match. Started on the letterless
  // drive, it also roots that drive where the run stands (or, for a main directory such as
  // \ODAX whose components match, at what remains), so that no host path leads above the
  // host's tree.
  void MapDrive(char letter, const std::filesystem::path& root);
  void MapDriveOfMainDir(std::string_view mainDir);
  std::optional<std::filesystem::path> DriveRoot(char letter) const;

  // The native path a DOS name stands for: "\" and "/" both separate, every component is matched
  // case-insensitively (an exact match first), "." and ".." never leave the drive's root, and a
  // component that does not exist keeps the name as written. A drive with no mapping is
  // "Path not found".
  std::filesystem::path ResolvePath(std::string_view dosName);

 private:
  // The paths and the open table, kept in one place so that handles may point at the table.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tresk::platform
