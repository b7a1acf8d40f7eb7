/*
 * Forwards calls made by file number to a DosFileSystem and to the DosFile handles it gives out.
 * OpenFile stores a handle under its number, the reading and writing calls look it up there, and
 * closing or resetting gives it up. Test fixtures inherit this class, so the layer is ready before
 * their own members are built.
 */
#pragma once
// The file system's calls in the host's own terms, by file number, for tests whose cases are
// written that way: each number's handle is kept here, and ResetFileLayer starts afresh.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace tresk::testing {

class DosFileCalls {
 public:
  DosFileCalls() { ResetFileLayer(); }

  platform::DosFileSystem& files() { return *files_; }
  void ResetFileLayer() {
    // The old handles go before the file system that issued them is replaced.
    handles_ = {};
    files_ = std::make_unique<platform::DosFileSystem>();
  }

  void OpenFile(std::string_view name, const platform::OpenWay& way, int16_t number) {
    // Opened into a local first: when Open throws, the handle already kept under this number stays
    // as it was.
    platform::DosFile file = files_->Open(name, way, number);
    Handle(number) = std::move(file);
  }
  // The cast keeps the index within the 256 entries, but it wraps: 256 would land on entry 0.
  // OpenFile gets here only after Open has accepted the number.
  platform::DosFile& Handle(int16_t number) { return handles_[static_cast<uint8_t>(number)]; }
  void CloseFile(int16_t number) { Handle(number).Close(); }
  void CloseAllFiles() { handles_ = {}; }
  bool IsFileOpen(int16_t number) const { return files_->IsOpen(number); }
  int16_t FreeFileNumber() const { return files_->FreeNumber(); }
  int64_t FileLength(int16_t number) { return Handle(number).Length(); }
  bool AtEndOfFile(int16_t number) { return Handle(number).AtEnd(); }
  std::string_view ReadLine(int16_t number) { return Handle(number).ReadLine(); }
  void WriteLine(int16_t number, std::string_view text) { Handle(number).WriteLine(text); }
  void WriteText(int16_t number, std::string_view text) { Handle(number).Write(text); }
  std::string ReadBytes(int16_t number, int64_t at, std::size_t count) {
    return Handle(number).ReadBytes(at, count);
  }
  std::string GetRecord(int16_t number, int32_t record) { return Handle(number).GetRecord(record); }

  void DeleteFile(std::string_view name) { files_->Delete(name); }
  bool FileIsPresent(std::string_view name) { return files_->IsPresent(name); }
  std::filesystem::path ResolvePath(std::string_view name) { return files_->ResolvePath(name); }
  void MapDrive(char letter, const std::filesystem::path& root) { files_->MapDrive(letter, root); }
  void MapDriveOfMainDir(std::string_view mainDir) { files_->MapDriveOfMainDir(mainDir); }
  std::optional<std::filesystem::path> DriveRoot(char letter) const {
    return files_->DriveRoot(letter);
  }
  bool ChangeDrive(char letter) { return files_->ChangeDrive(letter); }
  bool ChangeDirectory(std::string_view path) { return files_->ChangeDirectory(path); }
  std::string CurrentDirectoryText() { return files_->CurrentDirectoryText(); }

 private:
  // Declared before the file system, so the handles go first.
  std::unique_ptr<platform::DosFileSystem> files_;
  // Members are destroyed in reverse order of declaration, so keep this one after files_. An entry
  // never opened is a default DosFile.
  std::array<platform::DosFile, 256> handles_;
};

}  // namespace tresk::testing
