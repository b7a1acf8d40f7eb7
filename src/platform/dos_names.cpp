/*
 * Takes DOS names apart and compares them as plain text, one char at a time, without touching the
 * disk.
 */
#include "platform/dos_names.h"

#include "base/text.h"

namespace tresk::platform {

bool IsDosSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> SplitDosComponents(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The pass one past the end closes the last component: \ODAX\\NET gives ODAX and NET.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsDosSeparator(text[i])) {
      if (i > start) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

char DriveLetterOf(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') {
    const char c = base::FoldCase(name[0]);
    // The range test needs FoldCase to give upper case: c:\ODAX gives C, while 1:\ODAX gives 0.
    if (c >= 'A' && c <= 'Z') return c;
  }
  return 0;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (base::FoldCase(a[i]) != base::FoldCase(b[i])) return false;
  }
  return true;
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = base::FoldCase(c);
  return folded;
}

}  // namespace tresk::platform
