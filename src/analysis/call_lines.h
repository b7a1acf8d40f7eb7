#pragma once
// The lines of a file as the calls' scan follows them beside the record assembly: each line's
// number, the number of the line that began the current call and, when asked, the call's lines
// as read (every line, also those the filter empties).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tresk::analysis {

// A call's lines are kept up to these bounds; the lines after the bound are counted.
inline constexpr std::size_t kMostKeptLines = 50;
inline constexpr std::size_t kMostKeptBytes = 8 << 10;

class CallLines {
 public:
  // With keep false, only the start line is followed: nothing is copied.
  explicit CallLines(bool keep) : keep_(keep) {}

  // Each line of the file in turn, once the assembler has taken it, with whether it opened a
  // record (a record before it is handed over first, with what was followed up to here).
  void operator()(std::string_view line, bool opened) {
    ++number_;
    if (opened) StartCall(number_);
    if (keep_) Keep(line);
  }
  // The file ended; the next line is numbered 1.
  void Restart() {
    number_ = 0;
    StartCall(1);
  }

  bool keeps() const { return keep_; }
  uint64_t startLine() const { return startLine_; }
  // The first kMostKeptLines of the call, within kMostKeptBytes, each ended by "\n"; the line
  // that meets that bound is cut there.
  const std::string& lines() const { return lines_; }
  uint64_t linesCut() const { return linesCut_; }

 private:
  void StartCall(uint64_t line) {
    startLine_ = line;
    lines_.clear();
    keptLines_ = 0;
    linesCut_ = 0;
  }
  void Keep(std::string_view line);

  bool keep_;
  uint64_t number_ = 0;
  uint64_t startLine_ = 1;
  std::string lines_;
  std::size_t keptLines_ = 0;
  uint64_t linesCut_ = 0;
};

}  // namespace tresk::analysis
