#include "session/traced_open.h"

#include <chrono>
#include <set>
#include <system_error>
#include <thread>

#include "base/numeric.h"
#include "base/run_error.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/error_output.h"
#include "session/identity.h"
#include "session/shell_step.h"

namespace tresk::session {

namespace fs = std::filesystem;

namespace {

using platform::Access;
using platform::OpenMode;
using platform::OpenWay;

// The way of an open in the words of the host's open statement, as the trace shows them.
std::string_view ModeWord(OpenMode mode) {
  switch (mode) {
    case OpenMode::Input:
      return "INPUT";
    case OpenMode::Output:
      return "OUTPUT";
    case OpenMode::Append:
      return "APPEND";
    case OpenMode::Binary:
      return "BINARY";
    case OpenMode::Random:
      return "RANDOM";
  }
  return "";
}

// An open that states no access is one for reading and writing.
std::string_view AccessWord(Access access) {
  switch (access) {
    case Access::Read:
      return "READ";
    case Access::Write:
      return "WRITE";
    case Access::ReadWrite:
      return "";
  }
  return "";
}

void WriteTraceBlock(HostSession& host, std::string_view fileName, const OpenWay& way,
                     int16_t fileNumber) {
  std::string block;
  block.append("File=").append(fileName).append("\r\n");
  block.append("    Mode=").append(ModeWord(way.mode)).append("\r\n");
  block.append("    Access=").append(AccessWord(way.access)).append("\r\n");
  block.append("    Number=").append(base::IntText(fileNumber)).append("\r\n");
  block.append("    Length=").append(base::LongText(way.recordLength)).append("\r\n");
  // One unbuffered write: the block is in the file even if the request then stops the run.
  platform::DosFile& trace = host.trace().file;
  if (!trace.IsOpen())
    throw base::RunError("Bad file name or number", "#" + base::IntText(kTraceFileNumber));
  trace.Write(block);
}

// The trace name for a clock reading: the short name, the last digits of the seconds, ".LOG".
std::string TraceNameFor(int32_t seconds) {
  const std::string digits = base::LongText(seconds);
  const std::size_t room =
      ProgramShortName.size() < 8 ? 8 - ProgramShortName.size() : std::size_t{0};
  const std::size_t take = std::min(room, digits.size());
  return ProgramShortName + digits.substr(digits.size() - take) + ".LOG";
}

std::string TraceNameNow() {
  return TraceNameFor(base::RoundToInt32(platform::TheClock().SecondsOfDay(), "time of day"));
}

// A trace file that holds data is left from an earlier run and must not be touched; nor is
// anything else under the name but an empty plain file of that one name.
bool IsTaken(platform::DosFileSystem& files, const std::string& name) {
  return !files.IsFreeForNewFile(name);
}

bool EveryNameIsTaken(platform::DosFileSystem& files) {
  std::set<std::string> names;
  for (int32_t seconds = 0; seconds <= 86400; ++seconds) names.insert(TraceNameFor(seconds));
  for (const std::string& name : names) {
    if (!IsTaken(files, name)) return false;
  }
  return true;
}

// The trace, written under its own name as it goes; nothing when the name was taken meanwhile.
platform::DosFile OpenInPlace(platform::DosFileSystem& files, const std::string& name) {
  OpenWay way{OpenMode::Output, Access::Write, false, 0};
  way.inPlace = true;
  try {
    return files.Open(name, way, kTraceFileNumber);
  } catch (const base::RunError& error) {
    if (error.failure() != "File already exists") throw;
    return {};
  }
}

// A name that holds no file to read: warned about, counted as missing.
bool PassOver(HostSession& host, std::string_view fileName, std::string_view what) {
  platform::WriteErrorLine(ProgramShortName + ": " + std::string(fileName) + " is " +
                           std::string(what) + ", not a file; passed over");
  host.NoteDeferredFailure();
  return false;
}

}  // namespace

platform::DosFile TracedOpen(HostSession& host, std::string_view fileName, OpenWay way,
                             int16_t fileNumber) {
  WriteTraceBlock(host, fileName, way, fileNumber);
  const bool binary = way.mode == OpenMode::Binary || way.mode == OpenMode::Random;
  if (binary && way.access == Access::ReadWrite) way.fallBack = true;
  return host.files().Open(fileName, way, fileNumber);
}

bool FileExists(HostSession& host, std::string_view fileName) {
  platform::DosFileSystem& files = host.files();
  const int16_t number = files.FreeNumber();
  const OpenWay way{OpenMode::Binary, Access::Read, false, 0};
  WriteTraceBlock(host, fileName, way, number);
  // Looked for before opening, so a missing file is never created. A FIFO or a device is never
  // opened (it could wait for a writer); nothing is deleted, so an empty file stays.
  switch (files.KindOf(fileName)) {
    case platform::FileKind::Missing:
      return false;
    case platform::FileKind::File:
    case platform::FileKind::Directory:
      break;
    case platform::FileKind::Fifo:
      return PassOver(host, fileName, "a FIFO");
    case platform::FileKind::Device:
      return PassOver(host, fileName, "a device");
    case platform::FileKind::Socket:
      return PassOver(host, fileName, "a socket");
  }
  platform::DosFile file = files.Open(fileName, way, number);
  const int64_t length = file.Length();
  file.Close();
  return length > 0;
}

std::string StartTrace(HostSession& host) {
  platform::DosFileSystem& files = host.files();
  OpenTraceState& trace = host.trace();
  std::string name = TraceNameNow();
  platform::DosFile file;
  if (!IsTaken(files, name)) file = OpenInPlace(files, name);
  if (!file.IsOpen()) {
    if (EveryNameIsTaken(files)) {
      throw base::RunError("Every open-trace name is taken by an old trace; remove old trace files",
                           ProgramShortName + "*.LOG");
    }
    // Wait for the clock to give a free name; a clock that does not move (or traces left at
    // every second for a while) must not keep the run waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + trace.nameWait;
    while (!file.IsOpen()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        throw base::RunError("No free open-trace name; old trace files hold the names", name);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      name = TraceNameNow();
      if (!IsTaken(files, name)) file = OpenInPlace(files, name);
    }
  }
  const fs::path path = files.ResolvePath(name);
  trace.file = std::move(file);
  trace.name = name;
  trace.path = path;
  return name;
}

void EndTrace(HostSession& host, std::string_view traceName, std::string_view mainDir) {
  OpenTraceState& trace = host.trace();
  trace.file.Close();
  if (!base::TrimPath(mainDir).empty()) ChangeDir(host, mainDir);
  if (traceName.empty() || traceName != trace.name) {
    // Not the trace this program created: delete it by its name, as asked.
    host.files().Delete(traceName);
    return;
  }
  // Deleted where it was created, so a run started outside the main directory still ends
  // cleanly. A trace already gone leaves nothing to clean up.
  std::error_code error;
  fs::remove(trace.path, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    throw base::RunError("Path/File access error", std::string(traceName));
  }
  trace.name.clear();
  trace.path.clear();
}

}  // namespace tresk::session
