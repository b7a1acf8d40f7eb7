// Prints the forms of the line scan and of the figures' reading that the program chooses on
// this processor, as the benchmark's summary names them.
#include <cstdio>
#include <string>

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "platform/line_map.h"

int main() {
  std::string name(tresk::platform::ScanPathName(tresk::platform::CurrentScanPath()));
  if (tresk::analysis::CallRecordAssembler::WideLoop()) {
    name += "; the loop over a block's lines compiled for AVX2 and BMI2";
  }
  if (tresk::analysis::CurrentFigurePath() == tresk::analysis::FigurePath::kTogether) {
    name += "; a call's four figures read together in 32-byte AVX2 vectors";
  }
  std::printf("%s\n", name.c_str());
  return 0;
}
