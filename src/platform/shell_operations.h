#pragma once
// The operations of the console's shell step, as the host's command interpreter would carry
// them out: a drive change, a directory change, a file copy and a file shown on the screen. Each
// is a value holding its names whole, so nothing is composed as a command line and parsed
// again, and no character of a host's path can act as a redirection or a quote. Output goes to
// the screen unless the operation is not shown (the "> NUL" of the host's command lines).
// Nothing is ever handed to a system shell.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/dos_files.h"

namespace tresk::platform {

// Makes the drive current; "Invalid drive" when it has no directory.
struct DriveChange {
  char letter = 0;
  bool shown = false;
};

// Makes the directory current on its drive; "Invalid directory" when it is not there. An empty
// path shows the current directory instead.
struct DirectoryChange {
  std::string path;
  bool shown = true;
};

// Copies a file to a resolved destination, replacing it whole or not at all: the copy goes in
// under a temporary name beside it and is renamed over it. The DOS names are for the messages.
struct FileCopy {
  std::filesystem::path from;
  std::filesystem::path to;
  std::string sourceName;
  std::string destinationName;
  bool shown = false;
  // A name that could not be resolved: nothing is copied, and the copy fails with this failure
  // on the screen and this reason in its outcome.
  struct Unresolved {
    std::string failure;
    std::string reason;
  };
  std::optional<Unresolved> unresolved;
};

// The copy of one DOS name onto another, both resolved here.
FileCopy CopyBetween(DosFileSystem& files, std::string_view source, std::string_view destination);

// Joins text files into one destination, as a copy of several sources joined by "+" does:
// each source up to its end-of-text mark (Ctrl-Z), each starting on a fresh line (a CR LF goes
// between when the one before does not end with a line end), the destination replaced whole or
// not at all, as by FileCopy.
struct FileJoin {
  std::vector<std::filesystem::path> from;
  std::filesystem::path to;
  std::vector<std::string> sourceNames;
  std::string destinationName;
  bool shown = false;
  std::optional<FileCopy::Unresolved> unresolved;
  // Stretches [first, second) of the destination's present bytes that go in ahead of the
  // sources, each on a fresh line: what it holds that no source holds any more.
  std::vector<std::pair<uint64_t, uint64_t>> keptOfDestination;
};

FileJoin JoinBetween(DosFileSystem& files, const std::vector<std::string>& sources,
                     std::string_view destination);

// Shows the lines of a text file, up to a Ctrl-Z, tabs taken to the next multiple of eight.
struct FileShow {
  std::string name;
  bool shown = true;
};

using ShellOperation = std::variant<DriveChange, DirectoryChange, FileCopy, FileJoin, FileShow>;

// A copy that did not happen: the names as given and why, for the caller's warning.
struct FailedCopy {
  std::string source;
  std::string destination;
  std::string reason;
};

// What an operation reports beyond the screen; what it means for the run is the caller's to
// decide.
struct ShellOutcome {
  std::optional<FailedCopy> failedCopy;
  // A drive or directory change that could not be made: nothing changed.
  bool changeRefused = false;
};

ShellOutcome Perform(DosFileSystem& files, const ShellOperation& operation);
ShellOutcome Perform(DosFileSystem& files, const DriveChange& change);
ShellOutcome Perform(DosFileSystem& files, const DirectoryChange& change);
ShellOutcome Perform(DosFileSystem& files, const FileCopy& copy);
ShellOutcome Perform(DosFileSystem& files, const FileJoin& join);
ShellOutcome Perform(DosFileSystem& files, const FileShow& show);

}  // namespace tresk::platform
