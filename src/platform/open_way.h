#pragma once
// How the host's tools open a file: the mode, the access asked for, and the numbers files are
// opened under.

#include <cstdint>

namespace tresk::platform {

enum class OpenMode { Input, Output, Append, Binary, Random };
enum class Access { Read, Write, ReadWrite };

struct OpenWay {
  OpenMode mode = OpenMode::Input;
  Access access = Access::ReadWrite;
  // Binary/Random for reading and writing, refused for lack of access: try writing only, then
  // reading only.
  bool fallBack = false;
  // Random only: the record length in bytes (1 to 32767); 0 or less is "Illegal function call".
  int32_t recordLength = 0;
  // Output only. Normally the file is replaced whole: written to a temporary beside its name and
  // renamed over it when closed, given up when it is not, so the name holds the old file or the
  // whole new one. In place, it is written under its own name as it goes (the open trace),
  // which must then be free or an empty plain file with no other name ("File already exists").
  bool inPlace = false;
};

// Files are opened under the numbers 1 to this.
constexpr int16_t kHighestFileNumber = 255;

}  // namespace tresk::platform
