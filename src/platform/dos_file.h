#pragma once
// One open file of a DosFileSystem, closed when the handle goes (or by Close, which reports a
// failure to close). Its number is what the host's tools would have opened it under: it shows
// in the open trace and keeps the number taken while the file is open, and nothing else.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/line_reader.h"

namespace tresk::platform {

class DosFileSystem;
class OpenTable;

class DosFile {
 public:
  DosFile() = default;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  bool IsOpen() const { return table_ != nullptr; }
  int16_t number() const { return number_; }
  // The name the file was opened by, as its errors name it.
  const std::string& name() const;
  // Where it was opened.
  const std::filesystem::path& path() const { return path_; }
  // Closes now; a write the system had held back and that fails shows here.
  void Close();

  // Length in bytes.
  int64_t Length() const;

  // Text input (Input mode). Lines end at CR LF, a lone LF or a lone CR; a Ctrl-Z byte ends the
  // text. Reading is done in large blocks.
  bool AtEnd();
  // The next line without its line end; valid until the next call on any file. Reading past the
  // end is "Input past end of file".
  std::string_view ReadLine();
  // The line reader ("Bad file mode" for a file not open for text input), valid while the file
  // is open; for ForEachLine.
  LineReader& TextInput();
  // Hands every remaining line to onLine, as a loop of AtEnd and ReadLine would. A failure of
  // onLine passes through unchanged.
  template <typename OnLine>
  void ForEachLine(OnLine onLine) {
    ForEachLineOf(TextInput(), name(), onLine);
  }
  // A reader of the same file's text from an offset, with its own position and read block: for
  // readers on other threads. Touches nothing but the file itself, so it may be called from any
  // thread while the handle is open.
  TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize = LineReader::kBlockSize) const;

  // Text output (Output and Append modes; writing through other modes: "Bad file mode").
  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text, then CR LF

  // Binary and Random files. Bytes from a 0-based position; fewer at the end of the file.
  std::string ReadBytes(int64_t position, std::size_t count);
  // Record 1.. of a Random file; a record beyond the end of the file reads as far as it goes.
  std::string GetRecord(int32_t recordNumber);

 private:
  friend class DosFileSystem;
  DosFile(OpenTable* table, int16_t number, std::filesystem::path path)
      : table_(table), number_(number), path_(std::move(path)) {}
  void Release() noexcept;

  OpenTable* table_ = nullptr;
  int16_t number_ = 0;
  std::filesystem::path path_;  // where it was opened, for LinesFrom
};

}  // namespace tresk::platform
