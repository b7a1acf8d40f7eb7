#pragma once
// Reading a host's tree without changing anything in it: no file is created, emptied or
// deleted, and nothing is opened for writing. For the report mode, which must work on a
// read-only copy or a backup. Failures throw RunError with the failure and the file's name as
// the host names it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"
#include "platform/owned_descriptor.h"

namespace tresk::platform {

// The names of the regular files (or links to them) in a directory, in no particular order.
std::vector<std::string> RegularFilesIn(const std::filesystem::path& dir, std::string_view dosName);

// The size of a regular file; nothing when the path names no regular file.
std::optional<uint64_t> RegularFileSize(const std::filesystem::path& path);

// Up to count bytes from the start of a file.
std::string ReadFileStart(const std::filesystem::path& path, std::size_t count,
                          std::string_view dosName);

// Up to count bytes from the end of a file, and whether they are the whole file.
struct FileEnd {
  std::string bytes;
  bool wholeFile = false;
};
FileEnd ReadFileEnd(const std::filesystem::path& path, std::size_t count, std::string_view dosName);

// True when the file at `whole` begins with every byte of the file at `part` (the same content
// included).
bool FileBeginsWith(const std::filesystem::path& whole, std::string_view wholeName,
                    const std::filesystem::path& part, std::string_view partName);

// A file opened for reading only, read at any offset.
class ReadOnlyFile {
 public:
  ReadOnlyFile(const std::filesystem::path& path, std::string_view dosName);
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  // Up to count bytes from offset, fewer only at the end of the file.
  std::size_t ReadAt(char* into, std::size_t count, uint64_t offset);

 private:
  OwnedDescriptor fd_;
  std::string dosName_;
};

// A text file opened for reading only, read as lines from an offset (its start by default).
class ReadOnlyTextFile {
 public:
  ReadOnlyTextFile(const std::filesystem::path& path, std::string_view dosName, uint64_t from = 0);
  ReadOnlyTextFile(const ReadOnlyTextFile&) = delete;
  ReadOnlyTextFile& operator=(const ReadOnlyTextFile&) = delete;
  LineReader& lines() { return reader_; }

 private:
  OwnedDescriptor fd_;
  LineReader reader_;
};

// Why a directory that cannot be stood in failed: "Path not found", or the system's words for a
// name longer than it takes ("File name too long").
std::string DirectoryFailure(const std::filesystem::path& dir);

// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// Replaces the file at path by one holding bytes: written beside it under a hidden temporary
// name of its own (CreateTemporaryBeside, which also removes those a killed run left) and
// renamed over it, so a reader sees the old file or the new one, never a part. A path that names
// anything but a regular file (a link, a device, a directory), or whose directory does not exist
// (named in the error), is refused; a failed write names the temporary, which is removed.
void ReplaceFileWith(const std::filesystem::path& path, std::string_view bytes);

// The same written a piece at a time: the temporary is made at once (with the permissions of
// the file it replaces) and renamed over path by Commit; dropped without Commit, it is removed.
// Another writer may write the temporary by its name.
class FileReplacement {
 public:
  explicit FileReplacement(const std::filesystem::path& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  const std::filesystem::path& temporary() const { return temporary_; }
  const std::string& name() const { return name_; }  // the path as messages show it
  void Write(std::string_view bytes);
  void Commit();

 private:
  [[noreturn]] void GiveUp(int error);

  std::filesystem::path path_;
  std::string name_;
  std::filesystem::path temporary_;
  OwnedDescriptor fd_;
  bool committed_ = false;
};

}  // namespace tresk::platform
