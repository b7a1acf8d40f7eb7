#pragma once
// The table of the files one DosFileSystem has open, by their numbers 1 to 255, and the opening
// of a file in each of the host's ways. What the handles (DosFile) read and write is kept here,
// in the file's entry.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_paths.h"
#include "platform/file_failure_detail.h"
#include "platform/line_reader.h"
#include "platform/open_way.h"
#include "platform/owned_descriptor.h"
#include "platform/system.h"

namespace tresk::platform {

// One open file.
struct OpenEntry {
  OwnedDescriptor fd;
  OpenMode mode = OpenMode::Input;
  Access access = Access::ReadWrite;  // what was granted, after any fall-back
  std::string dosName;
  std::string dosDirectory;  // where the name stood when it was opened, as messages name it
  std::filesystem::path path;
  sys::Status identity;                // which file it is
  std::unique_ptr<LineReader> reader;  // Input
  int64_t writeAt = 0;                 // Output and Append
  int64_t cutAt = -1;                  // Append: the mark that the first write replaces
  int32_t recordLength = 0;            // Random
  int64_t readEnd = 0;                 // Binary and Random: where the last read stopped
  // Output that replaces its file whole: written to `temporary`, renamed over `target` when it
  // is closed, removed when it is not.
  std::filesystem::path temporary;
  std::filesystem::path target;
};

// A failure of the system on an open file, with the line that says which file and why.
[[noreturn]] void FailAccess(const char* failure, FileAccess access, const OpenEntry& entry,
                             int error);

class OpenTable {
 public:
  // Names are resolved through paths, whose listings learn of the names the table adds.
  explicit OpenTable(DosPaths& paths) : paths_(paths) {}
  // Closes what is still open; a file that was to replace another is given up.
  ~OpenTable();
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  // Opens the named file under the number in the given way and gives the path it was opened
  // at. A number outside 1..255 is "Bad file name or number", one already in use "File already
  // open".
  std::filesystem::path Open(std::string_view dosName, const OpenWay& way, int16_t number);
  // The entry under a number; "Bad file name or number" when none is open there.
  OpenEntry& EntryOf(int16_t number) const;
  bool IsOpen(int16_t number) const;
  // The lowest number not in use; "Too many files" when all are.
  int16_t FreeNumber() const;
  // True when the file is open under some number.
  bool HeldOpen(const sys::Status& file) const;

  // Takes the entry out of the table (nothing when none is there).
  std::unique_ptr<OpenEntry> Take(int16_t number);
  // Closes a taken entry's file; one written to a temporary goes under its name when `keep`,
  // and is removed otherwise. False with errno set when a write the system held back fails, or
  // the rename does.
  bool Finish(OpenEntry& entry, bool keep);

 private:
  // The slot of a number already checked to lie in 1..255.
  std::unique_ptr<OpenEntry>& Slot(int16_t number) {
    return files_[static_cast<std::size_t>(number)];
  }
  const std::unique_ptr<OpenEntry>& Slot(int16_t number) const {
    return files_[static_cast<std::size_t>(number)];
  }

  DosPaths& paths_;
  std::array<std::unique_ptr<OpenEntry>, kHighestFileNumber + 1> files_;
};

}  // namespace tresk::platform
