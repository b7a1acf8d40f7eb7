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
  std::string field = from < record.size() ? record.substr(from, kPathFieldLength) : "";
  field.resize(kPathFieldLength, ' ');
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  const SystemPathRecord paths = SystemPathsOf(record);
  const std::string what = Shown(record);
  FUZZ_CHECK(paths.mainDir.size() == kPathFieldLength, what);
  FUZZ_CHECK(paths.dataDir.size() == kPathFieldLength, what);
  FUZZ_CHECK(paths.mainDir == Field(record, 0), what);
  FUZZ_CHECK(paths.dataDir == Field(record, 2 * kPathFieldLength), what);

  for (const std::string& path : {paths.mainDir, paths.dataDir}) {
    const std::string trimmed = TrimPath(path);
    FUZZ_CHECK(path.compare(0, trimmed.size(), trimmed) == 0, what);
    const std::string dir = DirSpec(path);
    FUZZ_CHECK(dir == trimmed || dir == trimmed + "\\", what);
  }
  const std::string dayFile = DayFileName(paths.dataDir, "93", 77);
  FUZZ_CHECK(dayFile == TrimPath(paths.dataDir) + "\\netlog93.077", Shown(dayFile));
  return 0;
}
