/*
 * Reads files through descriptors opened read-only, and replaces a file by way of a temporary
 * beside it. The readers open through OpenForReading, and a failed open or read ends in a RunError
 * that carries the name the caller gave. FileReplacement runs in a fixed order: the constructor
 * makes the temporary, Write fills it, Commit renames it over the path. Until that rename succeeds
 * the old file stands, and GiveUp or the destructor removes the temporary.
 */
#include "platform/read_only_files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/run_error.h"
#include "platform/owned_descriptor.h"
#include "platform/system.h"
#include "platform/temporaries.h"

namespace tresk::platform {

namespace {

// Turns an errno value into the text a RunError shows. Codes without a wording of their own get
// the system's.
std::string FailureText(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
      return "Permission denied";
    default:
      return sys::ErrorText(error);
  }
}

[[noreturn]] void Fail(int error, std::string_view name) {
  throw base::RunError(FailureText(error), std::string(name));
}

// Gives a valid descriptor or throws, so callers hand the result to an owner without checking it.
int OpenForReading(const std::filesystem::path& path, std::string_view dosName) {
  const int fd = sys::Open(path, sys::kReadOnly);
  if (fd < 0) Fail(errno, dosName);
  return fd;
}

// Reads up to count bytes, fewer only at the end of the file.
std::size_t ReadFully(int fd, char* into, std::size_t count, std::string_view name) {
  std::size_t got = 0;
  while (got < count) {
    const int64_t n = sys::Read(fd, into + got, count - got);
    if (n < 0) Fail(errno, name);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::vector<std::string> RegularFilesIn(const std::filesystem::path& dir,
                                        std::string_view dosName) {
  std::vector<std::string> all;
  // ENOENT here means that the directory itself is missing, so it is turned into ENOTDIR to read
  // "Path not found" instead of "File not found".
  if (sys::ListDirectory(dir, all) != 0) Fail(errno == ENOENT ? ENOTDIR : errno, dosName);
  std::vector<std::string> names;
  for (std::string& name : all) {
    sys::Status info;
    // A name whose status cannot be had, such as one deleted since the listing, is left out
    // without an error.
    if (sys::StatusOf(dir / sys::NativeName(name), info) == 0 && info.kind == sys::Kind::Regular) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::optional<uint64_t> RegularFileSize(const std::filesystem::path& path) {
  sys::Status info;
  if (sys::StatusOf(path, info) != 0 || info.kind != sys::Kind::Regular) return std::nullopt;
  return static_cast<uint64_t>(info.size);
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t count,
                          std::string_view dosName) {
  OwnedDescriptor file(OpenForReading(path, dosName));
  std::string bytes(count, '\0');
  // Cuts the buffer to what was read: 100 bytes asked of a 30-byte file give a string of 30, with
  // no padding zeros.
  bytes.resize(ReadFully(file.get(), bytes.data(), count, dosName));
  return bytes;
}

FileEnd ReadFileEnd(const std::filesystem::path& path, std::size_t count,
                    std::string_view dosName) {
  OwnedDescriptor file(OpenForReading(path, dosName));
  sys::Status info;
  if (sys::StatusOfOpen(file.get(), info) != 0) Fail(errno, dosName);
  const auto size = static_cast<uint64_t>(info.size);
  FileEnd end;
  end.wholeFile = size <= count;
  // With count 300, a file of 1000 bytes is read from 700, and one of 200 from 0 with wholeFile
  // set. The test comes first because size - count is unsigned and would wrap for the shorter
  // file.
  const uint64_t from = end.wholeFile ? 0 : size - count;
  if (sys::SeekTo(file.get(), static_cast<int64_t>(from)) != 0) Fail(errno, dosName);
  end.bytes.resize(static_cast<std::size_t>(size - from));
  // The file may have shrunk since its size was taken, so the string is cut again to the bytes
  // read.
  end.bytes.resize(ReadFully(file.get(), end.bytes.data(), end.bytes.size(), dosName));
  return end;
}

bool FileBeginsWith(const std::filesystem::path& whole, std::string_view wholeName,
                    const std::filesystem::path& part, std::string_view partName) {
  OwnedDescriptor a(OpenForReading(whole, wholeName));
  OwnedDescriptor b(OpenForReading(part, partName));
  constexpr std::size_t kBlock = 1 << 16;
  auto wholeBlock = std::make_unique<char[]>(kBlock);
  auto partBlock = std::make_unique<char[]>(kBlock);
  for (;;) {
    // The part sets the pace: one of 70000 bytes is compared as 65536, then 4464, and the empty
    // third read means that all of it matched. An empty part therefore matches at once, and a
    // whole that ends early gives a short read, which is a mismatch.
    const std::size_t fromPart = ReadFully(b.get(), partBlock.get(), kBlock, partName);
    if (fromPart == 0) return true;
    const std::size_t fromWhole = ReadFully(a.get(), wholeBlock.get(), fromPart, wholeName);
    if (fromWhole != fromPart || std::memcmp(wholeBlock.get(), partBlock.get(), fromPart) != 0) {
      return false;
    }
  }
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path, std::string_view dosName)
    : fd_(OpenForReading(path, dosName)), dosName_(dosName) {}

std::size_t ReadOnlyFile::ReadAt(char* into, std::size_t count, uint64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    // Each round states its own offset: if 3000 of 8192 bytes arrive from offset 1000, the next
    // asks for 5192 at 4000.
    const int64_t n =
        sys::ReadAt(fd_.get(), into + got, count - got, static_cast<int64_t>(offset + got));
    if (n < 0) Fail(errno, dosName_);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

namespace {

// Opened and placed at `from`, before the line reader sizes its block by what is left.
OwnedDescriptor OpenForReadingAt(const std::filesystem::path& path, std::string_view dosName,
                                 uint64_t from) {
  OwnedDescriptor fd(OpenForReading(path, dosName));
  if (from > 0 && sys::SeekTo(fd.get(), static_cast<int64_t>(from)) != 0) Fail(errno, dosName);
  return fd;
}

}  // namespace

// fd_ must stay declared before reader_: members are initialised in that order, and the reader is
// built on the open, already placed descriptor.
ReadOnlyTextFile::ReadOnlyTextFile(const std::filesystem::path& path, std::string_view dosName,
                                   uint64_t from)
    : fd_(OpenForReadingAt(path, dosName, from)), reader_(fd_.get()) {}

std::string DirectoryFailure(const std::filesystem::path& dir) {
  // Looked at as a whole path, as it is stood in (".", deep down, is short only by itself).
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(dir, error);
  sys::Status info;
  if (!error && sys::StatusOf(full, info) != 0 && errno == ENAMETOOLONG) {
    return sys::ErrorText(ENAMETOOLONG);
  }
  return "Path not found";
}

bool StandardOutputIsTerminal() {
  return sys::IsTerminal(sys::kStandardOutput);
}

FileReplacement::FileReplacement(const std::filesystem::path& path) : path_(path) {
  if (path.empty()) throw base::RunError("No file name given", "", "name the file to write");
  name_ = sys::PathShown(path);
  // Only a plain file is replaced: renaming over a link, a device or a pipe (such as
  // /dev/stdout) would put a file where the system keeps something else.
  sys::Status target;
  if (sys::LinkStatusOf(path, target) == 0 && target.kind != sys::Kind::Regular) {
    throw base::RunError("not a regular file (a link, a device or a directory), so not replaced",
                         name_);
  }
  const std::filesystem::path directory = DirectoryOf(path);
  sys::Status folder;
  if (sys::StatusOf(directory, folder) != 0 || folder.kind != sys::Kind::Directory) {
    throw base::RunError("Path not found", sys::PathShown(directory),
                         "no such directory, so " + name_ +
                             " cannot be written; make the directory first, or name a file in one "
                             "that exists");
  }
  fd_ = CreateTemporaryBeside(path, temporary_);
  if (!fd_.IsOpen()) {
    // Kept before the message is built, as the calls that build it may change errno.
    const int error = errno;
    throw base::RunError(FailureText(error), name_,
                         "its temporary could not be made in " + sys::PathShown(directory) +
                             "; the file is as it was");
  }
  // A file that is replaced keeps its permissions.
  sys::Status old;
  // No destructor runs for an object whose constructor throws, so GiveUp, not ~FileReplacement,
  // removes the temporary here.
  if (sys::StatusOf(path, old) == 0 && sys::SetPermissions(fd_.get(), old) != 0) GiveUp(errno);
}

// The temporary is closed before it is removed: Windows removes no open file.
FileReplacement::~FileReplacement() {
  fd_ = OwnedDescriptor();
  if (!committed_) sys::RemoveFile(temporary_);
}

// The error comes in as an argument because closing and removing may overwrite errno.
void FileReplacement::GiveUp(int error) {
  fd_ = OwnedDescriptor();
  sys::RemoveFile(temporary_);
  committed_ = true;  // nothing left to remove
  throw base::RunError(FailureText(error), name_,
                       "while writing its temporary " + sys::PathShown(temporary_) +
                           " (removed again); the file is as it was");
}

void FileReplacement::Write(std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const int64_t n = sys::Write(fd_.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) GiveUp(errno);
    written += static_cast<std::size_t>(n);
  }
}

// The order matters: Sync puts the data on the disk before the name points to it, Close brings out
// held-back write errors, and only then does the rename replace the old file. A failed step goes
// to GiveUp with the old file still in place.
void FileReplacement::Commit() {
  if (sys::Sync(fd_.get()) != 0) GiveUp(errno);
  if (!fd_.Close()) GiveUp(errno);
  if (sys::ReplaceByRename(temporary_, path_) != 0) GiveUp(errno);
  committed_ = true;
}

void ReplaceFileWith(const std::filesystem::path& path, std::string_view bytes) {
  FileReplacement file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tresk::platform
