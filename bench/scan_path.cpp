// Prints the form of the line scan that the program chooses on this processor, as the
// benchmark's summary names it.
#include <cstdio>
#include <string>

#include "analysis/call_record.h"
#include "platform/line_map.h"

int main() {
  std::string name(tresk::platform::ScanPathName(tresk::platform::CurrentScanPath()));
  if (tresk::analysis::CallRecordAssembler::WideLoop()) {
    name += "; the loop over a block's lines compiled for AVX2 and BMI2";
  }
  std::printf("%s\n", name.c_str());
  return 0;
}
