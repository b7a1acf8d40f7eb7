// Prints the form of the line scan that the program chooses on this processor, as the
// benchmark's summary names it.
#include <cstdio>
#include <string>

#include "platform/line_map.h"

int main() {
  const std::string name(tresk::platform::ScanPathName(tresk::platform::CurrentScanPath()));
  std::printf("%s\n", name.c_str());
  return 0;
}
