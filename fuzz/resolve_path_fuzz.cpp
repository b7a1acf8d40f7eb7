// The DOS path resolver with drives C: and D: mapped to throw-away roots. The input is lines:
// all but the last are drive and directory changes ("X:" changes drive, anything else is a cd),
// the last is the name to resolve. A resolved path never leaves the root of the drive it was
// resolved on, taken lexically after normalisation (the tree holds no symbolic links), and
// holds no "." or ".." of its own.

#include <string>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "platform/dos_files.h"

using namespace tresk;
using tresk::fuzz::Shown;
namespace fs = std::filesystem;

namespace {

const tresk::fuzz::ScratchDir& Tree() {
  static tresk::fuzz::ScratchDir scratch;
  static bool built = false;
  if (!built) {
    for (const char* dir : {"c/ODAX/DATA", "c/odax/Data", "c/Work", "d/LOGS/Old"}) {
      fs::create_directories(scratch / dir);
    }
    tresk::fuzz::WriteBytes(scratch / "c" / "ODAX" / "syspaths.cfg", "x");
    tresk::fuzz::WriteBytes(scratch / "c" / "ODAX" / "DATA" / "NETWORK.LOG", "x");
    tresk::fuzz::WriteBytes(scratch / "d" / "LOGS" / "netlog.1", "x");
    built = true;
  }
  return scratch;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

char DriveOf(std::string_view name, char current) {
  if (name.size() >= 2 && name[1] == ':') {
    const char c = base::FoldCase(name[0]);
    if (c >= 'A' && c <= 'Z') return c;
  }
  return current;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const tresk::fuzz::ScratchDir& tree = Tree();
  const fs::path rootC = tree / "c";
  const fs::path rootD = tree / "d";
  platform::DosFileSystem files;
  files.MapDrive('C', rootC);
  files.MapDrive('D', rootD);
  FUZZ_CHECK(files.ChangeDrive('C'), "drive C:");

  const std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  char current = 'C';
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() == 2 && line[1] == ':') {
      if (files.ChangeDrive(line[0])) current = base::FoldCase(line[0]);
    } else {
      (void)files.ChangeDirectory(line);
    }
    // The current directory stays on its drive, too.
    const fs::path here = files.ResolvePath(".");
    FUZZ_CHECK(tresk::fuzz::LexicallyWithin(here, current == 'C' ? rootC : rootD),
               Shown(line) + " -> " + here.string());
  }

  const std::string& name = lines.back();
  const char drive = DriveOf(name, current);
  fs::path resolved;
  try {
    resolved = files.ResolvePath(name);
  } catch (const base::RunError& error) {
    const bool known = error.failure() == "Path not found" || error.failure() == "Bad file name";
    FUZZ_CHECK(known, error.what());
    // Only a drive without a mapping, or a NUL in the name, is refused.
    FUZZ_CHECK((drive != 'C' && drive != 'D') || name.find('\0') != std::string::npos,
               Shown(name) + ": " + error.what());
    return 0;
  }
  FUZZ_CHECK(drive == 'C' || drive == 'D', Shown(name) + " resolved on an unmapped drive");
  const fs::path& root = drive == 'C' ? rootC : rootD;
  FUZZ_CHECK(tresk::fuzz::LexicallyWithin(resolved, root),
             Shown(name) + " -> " + resolved.string());
  for (const fs::path& part : resolved.lexically_relative(root)) {
    FUZZ_CHECK(part != ".." && (part != "." || resolved == root),
               Shown(name) + " -> " + resolved.string());
  }
  return 0;
}
