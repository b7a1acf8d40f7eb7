#pragma once
// Reads a text file line by line in large blocks, as DOS text input does: a line ends at CR LF,
// at a lone LF or at a lone CR; a Ctrl-Z byte (code 26) ends the text. Every other byte, NUL
// included, is an ordinary character. Memory is one block plus the longest line.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tresk::platform {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;
  // Bytes after the end of every line given that may be read (their values mean nothing), so a
  // short line can be searched sixteen bytes at a time in place.
  static constexpr std::size_t kReadableAfterLine = 32;

  // Reads from an open file descriptor (not owned), from its current position.
  explicit LineReader(int fd, std::size_t blockSize = kBlockSize);

  // True when no further line can be read.
  bool AtEnd();
  // The next line without its line end, valid until the next call. False at the end.
  bool Next(std::string_view& line) {
    // Nearly every line: its line end is already in the mask, with a byte after it in the block.
    const std::size_t offset = begin_ - scanAt_;  // wraps when begin_ lies before the mask
    if (offset < kChunk) {
      uint64_t ends = ends_ & (~uint64_t{0} << offset);
      if (ends == 0 && scanAt_ + kChunk < end_) {
        scanAt_ += kChunk;
        ends_ = LineEndsAt(block_.data() + scanAt_);
        ends = ends_;
      }
      const std::size_t at = scanAt_ + static_cast<std::size_t>(std::countr_zero(ends));
      if (ends != 0 && at + 1 < end_) {
        line = std::string_view(block_.data() + begin_, at - begin_);
        begin_ = at + 1 + (block_[at] == '\r' && block_[at + 1] == '\n' ? 1 : 0);
        return true;
      }
    }
    return NextAnyLine(line);
  }

 private:
  // Line ends are found 64 bytes at a time, as a mask with one bit per byte: a line is then one
  // count of trailing zeros, with no loop whose length changes from line to line.
  static constexpr std::size_t kChunk = 64;
  // A line in the block ends at most at the block size, and the block holds kChunk bytes more.
  static_assert(kChunk >= kReadableAfterLine);

  // Bit i: byte i of the 64 at text is a CR or an LF.
  static uint64_t LineEndsAt(const char* text) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t ends = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
      const auto bits = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
      ends |= static_cast<uint64_t>(bits) << (16 * part);
    }
    return ends;
#else
    uint64_t ends = 0;
    for (std::size_t i = 0; i < kChunk; ++i) {
      if (text[i] == '\r' || text[i] == '\n') ends |= uint64_t{1} << i;
    }
    return ends;
#endif
  }

  bool NextAnyLine(std::string_view& line);
  bool Fill();  // false when the file has nothing more
  bool HaveByte();
  // Offset in block_ of the first CR or LF at or after begin_, end_ when there is none.
  std::size_t NextLineEnd();
  // The line held in carried_, which is given readable bytes after it.
  std::string_view CarriedLine();

  int fd_;
  std::size_t blockSize_;  // bytes read at a time; block_ holds a little more
  std::vector<char> block_;
  std::size_t begin_ = 0;   // next unread byte in block_
  std::size_t end_ = 0;     // bytes held in block_
  bool exhausted_ = false;  // read() gave 0 or the Ctrl-Z was met
  std::string carried_;     // a line that runs over the end of a block, then padding
  std::size_t scanAt_ = 0;  // the 64 bytes of block_ from here are those that ends_ covers
  uint64_t ends_ = 0;       // bit i: block_[scanAt_ + i] is a CR or an LF
};

}  // namespace tresk::platform
