/*
 * Gathers a call's lines into one bounded text and counts those cut or left out.
 */
#include "analysis/call_lines.h"

namespace tresk::analysis {

void CallLines::Keep(std::string_view line) {
  if (keptLines_ < kMostKeptLines && lines_.size() < kMostKeptBytes) {
    // One byte stays free for the line break; the size test above prevents wrapping.
    const std::size_t room = kMostKeptBytes - lines_.size() - 1;
    lines_.append(line.substr(0, room));
    lines_ += '\n';
    ++keptLines_;
    if (line.size() > room) {
      ++linesCut_;
      keptLines_ = kMostKeptLines;  // nothing more after a cut line
    }
  } else {
    ++linesCut_;
  }
}

}  // namespace tresk::analysis
