// The shell step's operations on arbitrary names (one operation per input line: its first byte
// picks the operation, the rest is its name; a copy's two names are split at the first tab) in
// a throw-away host tree mapped as C:. Whatever the names, nothing outside the tree is created,
// changed or removed (a sibling directory, which is also the process's working directory, is
// watched for it), and nothing is handed to a system shell.

#include <unistd.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "base/run_error.h"
#include "fuzz_support.h"
#include "platform/dos_files.h"
#include "platform/shell_operations.h"

using namespace tresk;
using tresk::fuzz::Shown;
namespace fs = std::filesystem;

namespace {

// Copy failures are told on standard error; thousands of them a second would drown the
// fuzzer's own output.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

struct Setting {
  tresk::fuzz::ScratchDir scratch;
  fs::path sandbox = scratch / "c";
  fs::path outside = scratch / "outside";
  std::map<std::string, std::string> outsideBefore;
  NullBuffer quiet;

  Setting() {
    fs::create_directories(outside / "ODAX" / "DATA");
    tresk::fuzz::WriteBytes(outside / "network.log", "outside\r\n");
    tresk::fuzz::WriteBytes(outside / "ODAX" / "DATA" / "NETWORK.LOG", "outside\r\n");
    if (::chdir(outside.c_str()) != 0) tresk::fuzz::Fail("chdir to the watched directory", "");
    outsideBefore = tresk::fuzz::Snapshot(outside);
    std::cerr.rdbuf(&quiet);
  }
};

void BuildSandbox(const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root / "ODAX" / "DATA");
  fs::create_directories(root / "Work dir");
  tresk::fuzz::WriteBytes(root / "ODAX" / "syspaths.cfg", "C:\\ODAX\r\n");
  tresk::fuzz::WriteBytes(root / "ODAX" / "DATA" / "network.log",
                          "12:00*03-20-1993 Remote @7\r\n\tab\x1a tail");
  tresk::fuzz::WriteBytes(root / "ODAX" / "DATA" / "netlog.1", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Setting setting;
  BuildSandbox(setting.sandbox);
  platform::DosFileSystem files;
  files.MapDrive('C', setting.sandbox);
  FUZZ_CHECK(files.ChangeDrive('C'), "drive C:");

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    const std::string_view line = text.substr(start, i - start);
    const std::string name(line.empty() ? line : line.substr(1));
    const bool shown = !line.empty() && (line[0] & 0x10) != 0;
    try {
      switch (line.empty() ? 0 : line[0] % 4) {
        case 0:
          platform::Perform(files, platform::DriveChange{name.empty() ? 'C' : name[0], shown});
          break;
        case 1:
          platform::Perform(files, platform::DirectoryChange{name, shown});
          break;
        case 2: {
          const std::size_t tab = name.find('\t');
          platform::FileCopy copy = platform::CopyBetween(
              files, name.substr(0, tab), tab == std::string::npos ? "" : name.substr(tab + 1));
          copy.shown = shown;
          platform::Perform(files, copy);
          break;
        }
        default:
          platform::Perform(files, platform::FileShow{name, shown});
          break;
      }
    } catch (const base::RunError& error) {
      // The operations show their failures themselves and the run goes on.
      tresk::fuzz::Fail("the shell operations let no failure through", error.what());
    }
    start = i + 1;
  }

  FUZZ_CHECK(fs::current_path() == setting.outside, "the working directory is unchanged");
  FUZZ_CHECK(tresk::fuzz::Snapshot(setting.outside) == setting.outsideBefore,
             "nothing outside the sandbox changes: " + Shown(text));
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(setting.scratch.path())) {
    (void)entry;
    ++entries;
  }
  FUZZ_CHECK(entries == 2, "nothing new beside the sandbox: " + Shown(text));
  return 0;
}
