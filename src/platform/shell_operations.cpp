#include "platform/shell_operations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "platform/dos_files.h"
#include "platform/owned_descriptor.h"
#include "platform/screen.h"
#include "platform/standard_streams.h"
#include "platform/system.h"
#include "platform/temporaries.h"

namespace tresk::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kTabWidth = 8;
constexpr std::size_t kBlockSize = 1 << 16;
constexpr unsigned kAllPermissions = 07777;

// The command's output, unless it goes to NUL.
class Output {
 public:
  explicit Output(bool shown) : shown_(shown) {}
  void Line(std::string_view text) const {
    if (shown_) TheScreen().PrintLine(text);
  }
  bool shown() const { return shown_; }

 private:
  bool shown_;
};

std::string Reason(int error) {
  return sys::ErrorText(error);
}

// The interpreter's message for a file that could not be created or written.
std::string WriteFailureText(int error) {
  if (error == ENOSPC || error == sys::kQuotaExceeded) return "Insufficient disk space";
  if (error == EACCES || error == EPERM || error == EROFS) return "Access denied";
  if (error == ENOENT || error == ENOTDIR) return "Path not found";
  return "File creation error";
}

// A failed step of a copy: what the screen shows and what standard error is told.
struct CopyFailure {
  std::string screenText;
  std::string reason;
};

CopyFailure FromErrno() {
  const int error = errno;
  return CopyFailure{WriteFailureText(error), Reason(error)};
}

// Copies what remains of `from` into `to`, through the kernel where it can.
std::optional<CopyFailure> CopyBytes(int from, int to) {
  const int copied = sys::SystemCopy(from, to);
  if (copied == 1) return std::nullopt;
  if (copied < 0) {
    const int error = errno;
    return CopyFailure{WriteFailureText(error), Reason(error)};
  }
  // Go on from where the system stopped, by reading and writing.
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const int64_t got = sys::Read(from, buffer.data(), buffer.size());
    if (got == 0) return std::nullopt;
    if (got < 0) return CopyFailure{"Read fault", Reason(errno)};
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const int64_t put =
          sys::Write(to, buffer.data() + done, static_cast<std::size_t>(got) - done);
      if (put < 0) {
        const int error = errno;
        return CopyFailure{WriteFailureText(error), Reason(error)};
      }
      done += static_cast<std::size_t>(put);
    }
  }
}

// A copy made by another user than the owner of the source's directory (root in a sysop's
// tree) could read, through a link there, what that owner cannot, and publish it in a file the
// owner can read: such a link is not followed.
bool MayFollowLinksIn(const fs::path& directory) {
  sys::Status info;
  return sys::StatusOf(directory, info) == 0 && sys::OwnedByThisUser(info);
}

// Opens a source of a copy for reading: a plain file, a link to one included where links are
// followed. `permissions` keeps only what the source grants as well.
std::optional<CopyFailure> OpenSource(std::string_view source, const fs::path& from,
                                      OwnedDescriptor& in, int64_t& size, unsigned& permissions) {
  const fs::path directory = DirectoryOf(from);
  const bool followLinks = MayFollowLinksIn(directory);
  in = OwnedDescriptor(sys::Open(from, followLinks ? sys::kReadOnly : sys::kNoFollow));
  if (!in.IsOpen()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return CopyFailure{"File not found - " + std::string(source), Reason(error)};
    }
    if (error == sys::kTooManyLinks && !followLinks) {
      return CopyFailure{"Access denied",
                         "it is a link, and this run's user does not own " +
                             sys::PathShown(directory) +
                             ", so it is not read through; run as that directory's owner"};
    }
    return CopyFailure{"Access denied", Reason(error)};
  }
  sys::Status sourceInfo;
  if (sys::StatusOfOpen(in.get(), sourceInfo) != 0 || sourceInfo.kind != sys::Kind::Regular) {
    return CopyFailure{"File not found - " + std::string(source), "not a regular file"};
  }
  size = sourceInfo.size;
  permissions &= sourceInfo.permissions;
  return std::nullopt;
}

// Writes the destination afresh: `fill` writes `expected` bytes or so into a temporary beside
// it, which then replaces it by one rename, so a run killed at any moment leaves either the old
// destination or the whole new one, never part of it. A link at the destination's name is
// replaced, never written through. The copy grants no more than `sourcePermissions` (what every
// source grants), nor more than an older plain file there did, or a new file does.
template <typename Fill>
std::optional<CopyFailure> Replace(const fs::path& to, int64_t expected, unsigned sourcePermissions,
                                   Fill fill) {
  sys::Status destinationInfo;
  const bool replacing = sys::LinkStatusOf(to, destinationInfo) == 0;
  if (replacing && destinationInfo.kind == sys::Kind::Directory) {
    return CopyFailure{"File creation error", "the destination is a directory"};
  }

  fs::path temporary;
  OwnedDescriptor out(CreateTemporaryBeside(to, temporary));
  if (!out.IsOpen()) {
    const int error = errno;
    const fs::path directory = DirectoryOf(to);
    return CopyFailure{
        WriteFailureText(error),
        "cannot create a file in " + sys::PathShown(directory) + ": " + Reason(error)};
  }
  // Set before anything is written, so the copy is never readable by more than its sources.
  sys::Status granted;
  if (sys::StatusOfOpen(out.get(), granted) == 0) {
    if (replacing && destinationInfo.kind == sys::Kind::Regular) {
      granted.permissions = destinationInfo.permissions;
    }
    granted.permissions &= sourcePermissions;
    sys::SetPermissions(out.get(), granted);
  }
  std::optional<CopyFailure> failure;
  // The copy's blocks are reserved up front, so the file holds no blocks whose allocation is
  // still delayed: a rename over an existing file makes the file system write such a file out
  // at once, which costs several times the copy itself. A disk too small fails here, before
  // anything is written; a file system without preallocation just copies.
  bool reserved = false;
  if (expected > 0) {
    if (sys::Reserve(out.get(), expected) == 0) {
      reserved = true;
    } else if (errno == ENOSPC || errno == sys::kQuotaExceeded) {
      failure = FromErrno();
    }
  }
  if (!failure) failure = fill(out.get());
  // A source that shrank meanwhile leaves reserved blocks beyond the copy's end: given back.
  if (!failure && reserved) {
    const int64_t written = sys::Position(out.get());
    if (written >= 0 && written < expected && sys::Truncate(out.get(), written) != 0) {
      failure = FromErrno();
    }
  }
  // Not synced to the disk: that would write the whole file out while the run waits, several
  // times the copy itself, and guards only against the machine going down, when the source
  // (the host's log, which the run never changes) is still there and the next run copies it
  // again. Where the file system orders a replacing rename after the file's data (ext4 does by
  // default) the old file survives even that.
  if (!out.Close() && !failure) failure = FromErrno();
  if (!failure && sys::ReplaceByRename(temporary, to) != 0) failure = FromErrno();
  if (failure) {
    sys::RemoveFile(temporary);
    return failure;
  }
  return std::nullopt;
}

std::optional<CopyFailure> CopyResolved(std::string_view source, const fs::path& from,
                                        const fs::path& to) {
  OwnedDescriptor in;
  int64_t size = 0;
  unsigned permissions = kAllPermissions;
  if (std::optional<CopyFailure> failure = OpenSource(source, from, in, size, permissions)) {
    return failure;
  }
  return Replace(to, size, permissions, [&](int out) { return CopyBytes(in.get(), out); });
}

std::optional<CopyFailure> WriteAll(int to, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const int64_t put = sys::Write(to, bytes + done, count - done);
    if (put < 0) return FromErrno();
    done += static_cast<std::size_t>(put);
  }
  return std::nullopt;
}

// Copies `from` up to its first end-of-text mark; `last` is the last byte written, if any.
std::optional<CopyFailure> CopyText(int from, int to, std::optional<char>& last) {
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const int64_t got = sys::Read(from, buffer.data(), buffer.size());
    if (got == 0) return std::nullopt;
    if (got < 0) return CopyFailure{"Read fault", Reason(errno)};
    const char* const begin = buffer.data();
    const char* const end = begin + got;
    const char* const mark = std::find(begin, end, base::kEndOfText);
    const std::size_t count = static_cast<std::size_t>(mark - begin);
    if (std::optional<CopyFailure> failure = WriteAll(to, begin, count)) return failure;
    if (count > 0) last = buffer[count - 1];
    if (mark != end) return std::nullopt;
  }
}

// Copies the bytes [begin, end) of `from`; `last` is the last byte written, if any.
std::optional<CopyFailure> CopyStretch(int from, uint64_t begin, uint64_t end, int to,
                                       std::optional<char>& last) {
  std::vector<char> buffer(kBlockSize);
  for (uint64_t at = begin; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, end - at));
    const int64_t got = sys::ReadAt(from, buffer.data(), want, static_cast<int64_t>(at));
    if (got == 0) return std::nullopt;  // shorter than it was: what is there is kept
    if (got < 0) return CopyFailure{"Read fault", Reason(errno)};
    const auto count = static_cast<std::size_t>(got);
    if (std::optional<CopyFailure> failure = WriteAll(to, buffer.data(), count)) return failure;
    last = buffer[count - 1];
    at += count;
  }
  return std::nullopt;
}

std::optional<CopyFailure> JoinResolved(const FileJoin& join) {
  std::vector<OwnedDescriptor> inputs(join.from.size());
  int64_t total = 0;
  unsigned permissions = kAllPermissions;
  for (std::size_t i = 0; i < join.from.size(); ++i) {
    int64_t size = 0;
    if (std::optional<CopyFailure> failure =
            OpenSource(join.sourceNames[i], join.from[i], inputs[i], size, permissions)) {
      return failure;
    }
    total += size + 2;
  }
  OwnedDescriptor old;
  if (!join.keptOfDestination.empty()) {
    int64_t size = 0;
    if (std::optional<CopyFailure> failure =
            OpenSource(join.destinationName, join.to, old, size, permissions)) {
      return failure;
    }
    for (const auto& [begin, end] : join.keptOfDestination) {
      total += static_cast<int64_t>(end - begin) + 2;
    }
  }
  return Replace(join.to, total, permissions, [&](int out) -> std::optional<CopyFailure> {
    std::optional<char> last;
    // Each part on a fresh line.
    auto freshLine = [&]() -> std::optional<CopyFailure> {
      if (!last || *last == '\r' || *last == '\n') return std::nullopt;
      last = '\n';
      return WriteAll(out, "\r\n", 2);
    };
    for (const auto& [begin, end] : join.keptOfDestination) {
      if (std::optional<CopyFailure> failure = freshLine()) return failure;
      if (std::optional<CopyFailure> failure = CopyStretch(old.get(), begin, end, out, last)) {
        return failure;
      }
    }
    // Closed before the new file is renamed over it: Windows renames over no open file.
    old = OwnedDescriptor();
    for (OwnedDescriptor& in : inputs) {
      if (std::optional<CopyFailure> failure = freshLine()) return failure;
      if (std::optional<CopyFailure> failure = CopyText(in.get(), out, last)) return failure;
    }
    return std::nullopt;
  });
}

// Prints one line of a typed file, its tabs taken to the next multiple of eight columns.
void TypeLine(const Output& output, std::string_view line) {
  if (line.find('\t') == std::string_view::npos) {
    output.Line(line);
    return;
  }
  std::string expanded;
  for (char c : line) {
    if (c == '\t') {
      expanded.append(kTabWidth - expanded.size() % kTabWidth, ' ');
    } else {
      expanded += c;
    }
  }
  output.Line(expanded);
}

// A copy or a join onto `to`: the failure of a name that could not be resolved, or of the copy
// itself, after which the destination's directory is listed afresh.
template <typename Copy>
std::optional<CopyFailure> Copied(DosFileSystem& files,
                                  const std::optional<FileCopy::Unresolved>& unresolved,
                                  const fs::path& to, Copy copy) {
  if (unresolved) return CopyFailure{unresolved->failure, unresolved->reason};
  std::optional<CopyFailure> failure = copy();
  files.NoteNamesChanged(DirectoryOf(to));
  return failure;
}

// How a copy or a join ends, on the screen and in its outcome.
ShellOutcome CopyEnded(const Output& output, const std::optional<CopyFailure>& failure,
                       const std::string& source, const std::string& destination) {
  if (failure) {
    output.Line(failure->screenText);
    output.Line("        0 file(s) copied");
    return ShellOutcome{FailedCopy{source, destination, failure->reason}};
  }
  output.Line("        1 file(s) copied");
  return {};
}

// A change of drive or directory: one refused, or failing, is said as refused and the run
// goes on.
template <typename Change>
ShellOutcome Changing(const Output& output, std::string_view refusal, Change change) {
  bool changed = false;
  try {
    changed = change();
  } catch (const base::RunError&) {
    changed = false;
  }
  if (!changed) output.Line(refusal);
  ShellOutcome outcome;
  outcome.changeRefused = !changed;
  return outcome;
}

// The names of a copy resolved; a name that cannot be is kept as the copy's failure, which
// the copy reports when it is carried out.
template <typename Resolve>
std::optional<FileCopy::Unresolved> Unresolvable(Resolve resolve) {
  try {
    resolve();
  } catch (const base::RunError& error) {
    return FileCopy::Unresolved{error.failure(), error.what()};
  }
  return std::nullopt;
}

}  // namespace

ShellOutcome Perform(DosFileSystem& files, const DriveChange& change) {
  return Changing(Output(change.shown), "Invalid drive",
                  [&] { return files.ChangeDrive(change.letter); });
}

ShellOutcome Perform(DosFileSystem& files, const DirectoryChange& change) {
  const Output output(change.shown);
  if (change.path.empty()) {
    output.Line(files.CurrentDirectoryText());
    return {};
  }
  return Changing(output, "Invalid directory", [&] { return files.ChangeDirectory(change.path); });
}

FileCopy CopyBetween(DosFileSystem& files, std::string_view source, std::string_view destination) {
  FileCopy copy;
  copy.sourceName = source;
  copy.destinationName = destination;
  copy.unresolved = Unresolvable([&] {
    copy.from = files.ResolvePath(source);
    copy.to = files.ResolvePath(destination);
  });
  return copy;
}

ShellOutcome Perform(DosFileSystem& files, const FileCopy& copy) {
  const std::optional<CopyFailure> failure = Copied(files, copy.unresolved, copy.to, [&] {
    return CopyResolved(copy.sourceName, copy.from, copy.to);
  });
  return CopyEnded(Output(copy.shown), failure, copy.sourceName, copy.destinationName);
}

FileJoin JoinBetween(DosFileSystem& files, const std::vector<std::string>& sources,
                     std::string_view destination) {
  FileJoin join;
  join.sourceNames = sources;
  join.destinationName = destination;
  join.unresolved = Unresolvable([&] {
    for (const std::string& source : sources) join.from.push_back(files.ResolvePath(source));
    join.to = files.ResolvePath(destination);
  });
  return join;
}

ShellOutcome Perform(DosFileSystem& files, const FileJoin& join) {
  const std::optional<CopyFailure> failure =
      Copied(files, join.unresolved, join.to, [&] { return JoinResolved(join); });
  std::string sources;
  for (const std::string& name : join.sourceNames) sources += (sources.empty() ? "" : "+") + name;
  return CopyEnded(Output(join.shown), failure, sources, join.destinationName);
}

ShellOutcome Perform(DosFileSystem& files, const FileShow& show) {
  const Output output(show.shown);
  const std::string& dosName = show.name;
  if (dosName.empty()) {
    output.Line("Required parameter missing");
    return {};
  }
  fs::path path;
  int fd = -1;
  try {
    path = files.ResolvePath(dosName);
    fd = sys::Open(path, sys::kReadOnly);
  } catch (const base::RunError&) {
    fd = -1;
  }
  sys::Status info;
  if (fd < 0) {
    // Windows opens no directory as a file: one is refused below as well.
    const bool directory =
        !path.empty() && sys::StatusOf(path, info) == 0 && info.kind == sys::Kind::Directory;
    output.Line((directory ? "Access denied - " : "File not found - ") + dosName);
    return {};
  }
  OwnedDescriptor in(fd);
  if (sys::StatusOfOpen(fd, info) != 0 || info.kind == sys::Kind::Directory) {
    output.Line("Access denied - " + dosName);
    return {};
  }
  if (!output.shown()) return {};

  // The lines go out in a few large writes, not one each.
  const HeldStandardOutput held;
  std::vector<char> buffer(kBlockSize);
  std::string line;
  bool afterCarriageReturn = false;
  for (;;) {
    const int64_t got = sys::Read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (!line.empty()) TypeLine(output, line);
      output.Line("Read fault - " + dosName);
      return {};
    }
    if (got == 0) break;
    for (int64_t i = 0; i < got; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == base::kEndOfText) {
        if (!line.empty()) TypeLine(output, line);
        return {};
      }
      if (c == '\n' && afterCarriageReturn) {
        afterCarriageReturn = false;
        continue;
      }
      afterCarriageReturn = c == '\r';
      if (c == '\r' || c == '\n') {
        TypeLine(output, line);
        line.clear();
      } else {
        line += c;
      }
    }
  }
  if (!line.empty()) TypeLine(output, line);
  return {};
}

ShellOutcome Perform(DosFileSystem& files, const ShellOperation& operation) {
  return std::visit([&](const auto& op) { return Perform(files, op); }, operation);
}

}  // namespace tresk::platform
