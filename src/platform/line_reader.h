#pragma once
// Reads a text file line by line in large blocks, as DOS text input does: a line ends at CR LF,
// at a lone LF or at a lone CR; a Ctrl-Z byte (code 26) ends the text. Every other byte, NUL
// included, is an ordinary character. Memory is one block plus the longest line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tresk::platform {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 1 << 18;

  // Reads from an open file descriptor (not owned), from its current position.
  explicit LineReader(int fd, std::size_t blockSize = kBlockSize);

  // True when no further line can be read.
  bool AtEnd();
  // The next line without its line end, valid until the next call. False at the end.
  bool Next(std::string_view& line);

 private:
  bool Fill();  // false when the file has nothing more
  bool HaveByte();

  int fd_;
  std::vector<char> block_;
  std::size_t begin_ = 0;   // next unread byte in block_
  std::size_t end_ = 0;     // bytes held in block_
  bool exhausted_ = false;  // read() gave 0 or the Ctrl-Z was met
  std::string carried_;     // a line that runs over the end of a block
};

}  // namespace tresk::platform
