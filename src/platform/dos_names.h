#pragma once
// The parts of a DOS name: its drive letter, its components between separators, and names
// compared as DOS compares them, ignoring the letter case.

#include <string>
#include <string_view>
#include <vector>

namespace tresk::platform {

// A backslash or a slash: both separate a DOS path's components.
bool IsDosSeparator(char c);
// The components between separators, empty ones left out.
std::vector<std::string> SplitDosComponents(std::string_view text);
// The upper-case drive letter of a name such as C:\ODAX; 0 when it has none.
char DriveLetterOf(std::string_view name);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// The name in the one letter case a lookup ignoring case compares.
std::string FoldedName(std::string_view name);

}  // namespace tresk::platform
