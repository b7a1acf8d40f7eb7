/*
 * Carries out reads, writes and closing for a handle that holds only a table pointer, a number and
 * a path. The open file's real state (descriptor, mode, positions, line reader) lives in the
 * table's entry, which each operation on the open file looks up by number and checks for a fitting
 * mode. Text input goes through the entry's line reader, output through a write position kept in
 * the entry, and binary reads take explicit positions. Closing takes the entry out of the table,
 * then finishes it as kept or given up.
 */
#include "platform/dos_file.h"

#include <cerrno>
#include <memory>
#include <new>
#include <utility>

#include "base/run_error.h"
#include "platform/dos_file_errors.h"
#include "platform/open_table.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

int64_t LengthOf(const OpenEntry& entry) {
  sys::Status info;
  if (sys::StatusOfOpen(entry.fd.get(), info) != 0) {
    throw base::RunError("Device I/O error", entry.dosName);
  }
  return info.size;
}

// Writes at the entry's own offset and moves it on by what was accepted, so a short write is
// continued: if 300 of 500 bytes go out, the next pass sends the remaining 200 from 300 bytes
// further on.
void WriteAt(OpenEntry& entry, std::string_view bytes) {
  if (entry.cutAt >= 0) {
    // The end-of-text mark and anything after it give way to the appended text.
    if (sys::Truncate(entry.fd.get(), entry.cutAt) != 0) {
      FailAccess(WriteErrorText(errno), FileAccess::Writing, entry, errno);
    }
    // Cleared once the cut is made; otherwise the next write would truncate away the text just
    // appended.
    entry.cutAt = -1;
  }
  while (!bytes.empty()) {
    const int64_t put = sys::WriteAt(entry.fd.get(), bytes.data(), bytes.size(), entry.writeAt);
    if (put < 0) FailAccess(WriteErrorText(errno), FileAccess::Writing, entry, errno);
    // No progress without an error would loop forever, so it is reported as a full disk.
    if (put == 0) FailAccess("Disk full", FileAccess::Writing, entry, ENOSPC);
    entry.writeAt += put;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A step of the line reader, its failures named by the file's DOS name; a line longer than
// memory holds is "Out of memory".
template <typename Step>
auto ReadingText(const OpenEntry& entry, Step step) {
  try {
    return step(*entry.reader);
  } catch (const base::RunError& error) {
    // Keeps the failure text but puts the DOS name in place of the subject the reader gave.
    throw base::RunError(error.failure(), entry.dosName);
  } catch (const std::bad_alloc&) {
    throw base::RunError("Out of memory", entry.dosName);
  }
}

// The entry of an open handle; a closed or moved-from one is "Bad file name or number".
OpenEntry& EntryOfHandle(const OpenTable* table, int16_t number) {
  if (table == nullptr) throw base::RunError("Bad file name or number", NumberSubject(number));
  return table->EntryOf(number);
}

}  // namespace

DosFile::DosFile(DosFile&& other) noexcept
    : table_(std::exchange(other.table_, nullptr)),
      number_(std::exchange(other.number_, 0)),
      path_(std::move(other.path_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is released first, as in the destructor: a pending replacement is given
    // up, not completed. Call Close before assigning to keep it.
    Release();
    table_ = std::exchange(other.table_, nullptr);
    number_ = std::exchange(other.number_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

DosFile::~DosFile() {
  Release();
}

void DosFile::Release() noexcept {
  // Clearing the pointer first makes a second release do nothing.
  OpenTable* const table = std::exchange(table_, nullptr);
  if (table == nullptr) return;
  // Not closed on purpose: a file that was to replace another is given up, the other kept.
  if (std::unique_ptr<OpenEntry> entry = table->Take(number_)) table->Finish(*entry, false);
}

void DosFile::Close() {
  // The handle is detached before anything can throw, so after a failed close it counts as closed
  // and the destructor has nothing left to do.
  OpenTable* const table = std::exchange(table_, nullptr);
  if (table == nullptr) return;
  std::unique_ptr<OpenEntry> entry = table->Take(number_);
  // A failure to finish a file opened only for reading is ignored, since no written data can be
  // lost by it.
  if (entry && !table->Finish(*entry, true) && entry->access != Access::Read) {
    FailAccess(WriteErrorText(errno), FileAccess::Writing, *entry, errno);
  }
}

int64_t DosFile::Length() const {
  return LengthOf(EntryOfHandle(table_, number_));
}

bool DosFile::AtEnd() {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  switch (entry.mode) {
    case OpenMode::Input:
      return ReadingText(entry, [](LineReader& reader) { return reader.AtEnd(); });
    case OpenMode::Binary:
    case OpenMode::Random:
      // For these modes the end is judged by where the last ReadBytes stopped, against the length
      // the file has now, so growth by another writer makes this false again.
      return entry.readEnd >= LengthOf(entry);
    default:
      throw base::RunError("Bad file mode", entry.dosName);
  }
}

std::string_view DosFile::ReadLine() {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  if (entry.mode != OpenMode::Input) throw base::RunError("Bad file mode", entry.dosName);
  std::string_view line;
  const bool got = ReadingText(entry, [&line](LineReader& reader) { return reader.Next(line); });
  if (!got) throw base::RunError("Input past end of file", entry.dosName);
  return line;
}

LineReader& DosFile::TextInput() {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  if (entry.mode != OpenMode::Input) throw base::RunError("Bad file mode", entry.dosName);
  return *entry.reader;
}

const std::string& DosFile::name() const {
  return EntryOfHandle(table_, number_).dosName;
}

TextFileLines DosFile::LinesFrom(uint64_t offset, std::size_t blockSize) const {
  // Uses only the stored path and not the table, which is what lets other threads call it while
  // this one opens and closes files.
  return TextFileLines(path_, offset, blockSize);
}

void DosFile::Write(std::string_view text) {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  if (entry.mode != OpenMode::Output && entry.mode != OpenMode::Append) {
    throw base::RunError("Bad file mode", entry.dosName);
  }
  WriteAt(entry, text);
}

void DosFile::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  Write(line);
}

std::string DosFile::ReadBytes(int64_t position, std::size_t count) {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  if ((entry.mode != OpenMode::Binary && entry.mode != OpenMode::Random) ||
      entry.access == Access::Write) {
    throw base::RunError("Bad file mode", entry.dosName);
  }
  if (position < 0) throw base::RunError("Bad record number", entry.dosName);
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    const int64_t got = sys::ReadAt(entry.fd.get(), bytes.data() + have, count - have,
                                    position + static_cast<int64_t>(have));
    if (got < 0) FailAccess("Device I/O error", FileAccess::Reading, entry, errno);
    // End of file: what was read so far is kept and the result is shortened below.
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  // AtEnd relies on this. In a 300-byte file, asking for 128 bytes at 256 returns 44 and sets it
  // to 300, so AtEnd is then true.
  entry.readEnd = position + static_cast<int64_t>(have);
  return bytes;
}

std::string DosFile::GetRecord(int32_t recordNumber) {
  OpenEntry& entry = EntryOfHandle(table_, number_);
  if (entry.mode != OpenMode::Random) throw base::RunError("Bad file mode", entry.dosName);
  if (recordNumber < 1) throw base::RunError("Bad record number", entry.dosName);
  // Records count from 1: with a length of 128, record 3 starts at byte 256. The product is formed
  // in 64 bits, so high record numbers do not overflow.
  return ReadBytes(int64_t{recordNumber - 1} * entry.recordLength,
                   static_cast<std::size_t>(entry.recordLength));
}

}  // namespace tresk::platform
