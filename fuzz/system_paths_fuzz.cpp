// The syspaths.cfg record from arbitrary bytes, of any length: both path fields are always 40
// characters, taken from their places in the record and padded with blanks, and the names built
// from them keep the trimmed field as their start.

#include <string>

#include "analysis/day_scan.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "hostcfg/system_paths.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

std::string Field(const std::string& record, std::size_t from) {
  std::string field = from < record.size() ? record.substr(from, hostcfg::kPathFieldLength) : "";
  field.resize(hostcfg::kPathFieldLength, ' ');
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  const hostcfg::SystemPathRecord paths = hostcfg::SystemPathsOf(record);
  const std::string what = Shown(record);
  FUZZ_CHECK(paths.mainDir.size() == hostcfg::kPathFieldLength, what);
  FUZZ_CHECK(paths.dataDir.size() == hostcfg::kPathFieldLength, what);
  FUZZ_CHECK(paths.mainDir == Field(record, 0), what);
  FUZZ_CHECK(paths.dataDir == Field(record, 2 * hostcfg::kPathFieldLength), what);

  for (const std::string& path : {paths.mainDir, paths.dataDir}) {
    const std::string trimmed = base::TrimPath(path);
    FUZZ_CHECK(path.compare(0, trimmed.size(), trimmed) == 0, what);
    const std::string dir = base::DirSpec(path);
    FUZZ_CHECK(dir == trimmed || dir == trimmed + "\\", what);
  }
  const std::string dayFile = analysis::DayFileName(paths.dataDir, "93", 77);
  FUZZ_CHECK(dayFile == base::TrimPath(paths.dataDir) + "\\netlog93.077", Shown(dayFile));
  return 0;
}
