#pragma once
// Reads a text file line by line in large blocks, as DOS text input does: a line ends at CR LF,
// at a lone LF or at a lone CR; a Ctrl-Z byte (code 26) ends the text. Every other byte, NUL
// included, is an ordinary character. Memory is one block plus the longest line.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "platform/line_map.h"
#include "platform/owned_descriptor.h"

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
  // Lines longer than max are not read: Next gives false and LineTooLong() true (for readers
  // that leave such lines to another). Without a limit every line is read.
  void LimitLines(std::size_t max) { maxLine_ = max; }
  bool LineTooLong() const { return lineTooLong_; }
  // From now on reads in blocks of about the same size that end at the file offset `offset`,
  // and past it in blocks of at most `after` bytes: a reader that needs only a few lines past
  // that offset (a chunk's, to finish its last record) copies no more of the file than it takes.
  void EndBlocksAt(uint64_t offset, std::size_t after) {
    blocksEnd_ = offset;
    afterBlocks_ = after;
  }
  // The offset in the file of the next line's first byte.
  uint64_t Position() const { return blockOffset_ + begin_; }
  // Whether the text ended at a Ctrl-Z (so far).
  bool SawEndOfText() const { return sawEndOfText_; }
  // The next line without its line end, valid until the next call. False at the end.
  bool Next(std::string_view& line) {
    // Nearly every line: its line end lies within kWindow bytes, with a byte after it in the
    // block.
    const uint64_t ends = WindowOf(endsMap_.data(), begin_);
    const std::size_t at = begin_ + static_cast<std::size_t>(std::countr_zero(ends));
    if (ends != 0 && at + 1 < end_) {
      line = std::string_view(block_.get() + begin_, at - begin_);
      begin_ = at + 1 + (IsCrLf(block_.get() + at) ? 1 : 0);
      return true;
    }
    return NextAnyLine(line);
  }
  // The lines Next would give from the block held, one after the other, to onLine(line): each
  // line whose end lies in the block with a byte after it, up to the first that has not (Next
  // then gives that one, reading on). Each line's end is found in the block's map as Next finds
  // it, in one loop with no call per line; onLine must not read from this reader but its
  // block's map.
  template <typename OnLine>
  void TakeLinesOfBlock(OnLine onLine);
  // The same up to the first line that starts at or after the file offset `until`, and while
  // onLine(line) gives true: false when it gave false (its line taken).
  template <typename OnLine>
  bool TakeLinesOfBlockBefore(uint64_t until, OnLine onLine);
  // The same for a watched reader, each line given with its openings: onLine(line, marks), bit i
  // of marks set where an opening may stand at line[kSkip + i], for the kWindow bytes from there
  // (the bits past the line's end mean nothing), as OpeningsFrom(line.data() + kSkip) gives them.
  template <std::size_t kSkip, typename OnLine>
  bool TakeMappedLinesOfBlockBefore(uint64_t until, OnLine onLine);

  // Maps where the openings may stand in the block held and in every block read from now on,
  // for OpeningsFrom (the same openings as long as the reader lives). Nothing on the scan path
  // that scans each line on its own.
  void Watch(const Openings& openings);
  const Openings* watched() const { return watched_; }
  // Bytes from the start of a Mapped line that may be read, however short it is (the block's
  // padding holds those past its text).
  static constexpr std::size_t kReadableFromMappedLine = 128;
  // Whether the openings of the line (as Next last gave it) are mapped: it lies in the block,
  // not carried over from an earlier one, and its line end (a CR or an LF) follows it there.
  bool Mapped(std::string_view line) const {
    const auto at = reinterpret_cast<uintptr_t>(line.data());
    const auto block = reinterpret_cast<uintptr_t>(block_.get());
    // A line before the block wraps round to an offset beyond its end.
    return watched_ != nullptr && at - block < end_;
  }
  // The bytes a window of the block's maps covers at least (OpeningsFrom, the line ends that Next
  // finds at once).
  static constexpr std::size_t kWindow = 57;
  // Bit i: an opening may stand at at[i], for the kWindow bytes from `at`, a place in a Mapped
  // line (the bits past them are the map's too, or 0); no bit for a place at or past the end of
  // the block's text.
  uint64_t OpeningsFrom(const char* at) const {
    return WindowOf(openingsMap_.data(), static_cast<std::size_t>(at - block_.get()));
  }

 private:
  // The block holds this many bytes more than are read into it, so a line in it always has
  // kReadableAfterLine readable bytes after it, and the map may read two bytes past a word.
  static constexpr std::size_t kPadding = 128;
  static_assert(kPadding >= kReadableAfterLine && kPadding >= 66 &&
                kPadding >= kReadableFromMappedLine);
  static_assert(kWindow + 7 <= 64);  // a window's bits all lie in the eight bytes it loads

  // The bits of a map from the block's byte `offset` on: bit i for offset + i, for at least
  // kWindow bytes (the bits past them are the map's too, or 0).
  static uint64_t WindowOf(const uint64_t* map, std::size_t offset) {
    if constexpr (std::endian::native == std::endian::little) {
      // The words' bits lie in memory in the order of the bytes they stand for: the eight bytes
      // from the one that holds the offset's bit hold the window, one load and one shift.
      uint64_t bits;
      std::memcpy(&bits, reinterpret_cast<const unsigned char*>(map) + offset / 8, sizeof bits);
      return bits >> (offset % 8);
    } else {
      const std::size_t word = offset / 64;
      const unsigned shift = offset % 64;
      return (map[word] >> shift) | ((map[word + 1] << 1) << (63 - shift));
    }
  }
  // Whether a CR LF pair stands at `at` (two readable bytes), as one comparison.
  static bool IsCrLf(const char* at) {
    static constexpr char kPair[2] = {'\r', '\n'};
    uint16_t pair;
    uint16_t crLf;
    std::memcpy(&pair, at, sizeof pair);
    std::memcpy(&crLf, kPair, sizeof crLf);
    return pair == crLf;
  }
  // The first line end at or after `begin`, in a block that has one: within two windows with no
  // call (a call's first line is often longer than one).
  std::size_t LineEndIn(const uint64_t* ends, std::size_t begin) const {
    const uint64_t ahead = WindowOf(ends, begin);
    if (ahead != 0) [[likely]]
      return begin + static_cast<std::size_t>(std::countr_zero(ahead));
    const uint64_t further = WindowOf(ends, begin + kWindow);
    if (further != 0) return begin + kWindow + static_cast<std::size_t>(std::countr_zero(further));
    return LineEndFrom(begin + 2 * kWindow);
  }
  // TakeLinesOfBlockBefore's loop; with kMarks, onLine(line, marks) as for
  // TakeMappedLinesOfBlockBefore<kSkip>.
  template <bool kMarks, std::size_t kSkip, typename OnLine>
  bool TakeBlock(uint64_t until, OnLine onLine);
  bool NextAnyLine(std::string_view& line);
  bool Fill();                       // false when the file has nothing more
  std::size_t NextReadSize() const;  // what Fill reads
  void MapBlock();                   // endsMap_ of what Fill read; cuts the block at a Ctrl-Z
  bool HaveByte();
  // Offset in block_ of the first CR or LF at or after begin_, end_ when there is none.
  std::size_t NextLineEnd() const { return LineEndFrom(begin_); }
  // The same from the offset `from` on (at most end_).
  std::size_t LineEndFrom(std::size_t from) const;
  // One past the block's last line end that has a byte after it in the block (0 when none).
  std::size_t LastLinesEnd() const;
  // The line held in carried_, which is given readable bytes after it.
  std::string_view CarriedLine();

  int fd_;
  std::size_t blockSize_;  // bytes read at a time; block_ holds a little more
  // Not cleared when made: what is read goes in, and kPadding cleared bytes after it.
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;   // next unread byte in block_
  std::size_t end_ = 0;     // bytes held in block_
  bool exhausted_ = false;  // read() gave 0 or the Ctrl-Z was met
  std::string carried_;     // a line that runs over the end of a block, then padding
  // Bit i % 64 of word i / 64: block_[i] is a CR or an LF, for i below end_; every other bit is
  // 0. Two words more than the block needs, so a window is read from any begin_.
  std::vector<uint64_t> endsMap_;
  std::size_t setWords_ = 0;  // the words of the maps past it are 0
  // The same for the places where a watched opening may stand; empty while none is watched.
  std::vector<uint64_t> openingsMap_;
  const Openings* watched_ = nullptr;
  uint64_t blockOffset_ = 0;           // offset in the file of block_[0]
  uint64_t readOffset_ = 0;            // offset in the file of the next byte to read
  uint64_t blocksEnd_ = ~uint64_t{0};  // EndBlocksAt's: where a block ends
  std::size_t afterBlocks_ = 0;        // and the blocks after it
  std::size_t maxLine_ = static_cast<std::size_t>(-1);
  bool lineTooLong_ = false;
  bool sawEndOfText_ = false;
};

template <typename OnLine>
[[gnu::always_inline]] inline void LineReader::TakeLinesOfBlock(OnLine onLine) {
  TakeLinesOfBlockBefore(
      ~uint64_t{0}, [&](std::string_view line) __attribute__((always_inline)) {
        onLine(line);
        return true;
      });
}

template <typename OnLine>
[[gnu::always_inline]] inline bool LineReader::TakeLinesOfBlockBefore(uint64_t until,
                                                                      OnLine onLine) {
  return TakeBlock<false, 0>(until, onLine);
}

template <std::size_t kSkip, typename OnLine>
[[gnu::always_inline]] inline bool LineReader::TakeMappedLinesOfBlockBefore(uint64_t until,
                                                                            OnLine onLine) {
  return TakeBlock<true, kSkip>(until, onLine);
}

template <bool kMarks, std::size_t kSkip, typename OnLine>
[[gnu::always_inline]] inline bool LineReader::TakeBlock(uint64_t until, OnLine onLine) {
  const char* const block = block_.get();
  const uint64_t* const ends = endsMap_.data();
  const uint64_t* const openings = openingsMap_.data();
  // The offset in the block at which lines are left: no line there or after is taken, and every
  // line before it ends in the block with a byte after its end (a line that starts after the
  // last such line end has none).
  const std::size_t stop =
      until <= blockOffset_
          ? 0
          : static_cast<std::size_t>(std::min<uint64_t>(until - blockOffset_, LastLinesEnd()));
  std::size_t begin = begin_;
  while (begin < stop) {
    // As Next finds a line's end: within the window, else further on.
    const std::size_t at = LineEndIn(ends, begin);
    const std::string_view line(block + begin, at - begin);
    // Past the block's text only while the line is shorter than kSkip, in its padding.
    [[maybe_unused]] const std::size_t marksAt = begin + kSkip;
    begin = at + 1 + (IsCrLf(block + at) ? 1 : 0);
    bool more;
    if constexpr (kMarks) {
      more = onLine(line, WindowOf(openings, marksAt));
    } else {
      more = onLine(line);
    }
    if (!more) {
      begin_ = begin;
      return false;
    }
  }
  begin_ = begin;
  return true;
}

// The reader's next line, as Next gives it; a failure of the reader is a RunError naming
// dosName, the file as the host names it.
inline bool NextLineOf(LineReader& reader, std::string_view dosName, std::string_view& line) {
  try {
    return reader.Next(line);
  } catch (const base::RunError& failure) {
    throw base::RunError(failure.failure(), std::string(dosName));
  } catch (const std::bad_alloc&) {
    throw base::RunError("Out of memory", std::string(dosName));  // a line longer than memory holds
  }
}

// Hands every remaining line of reader to onLine. A failure of the reader is a RunError naming
// dosName; a failure of onLine passes through unchanged.
template <typename OnLine>
void ForEachLineOf(LineReader& reader, std::string_view dosName, OnLine onLine) {
  std::string_view line;
  while (NextLineOf(reader, dosName, line)) onLine(line);
}

// The same for the lines that start before the file offset `until`.
template <typename OnLine>
void ForEachLineBefore(LineReader& reader, std::string_view dosName, uint64_t until,
                       OnLine onLine) {
  std::string_view line;
  while (reader.Position() < until && NextLineOf(reader, dosName, line)) onLine(line);
}

// A reader of a file's text from an offset, with a descriptor and a position of its own: for
// readers on other threads (DosFile::LinesFrom gives one of an open file). Opening touches
// nothing shared; a file that cannot be opened gives a reader that is not opened(), and so does
// one that would leave the process fewer than two descriptors for the run's own opens.
class TextFileLines {
 public:
  TextFileLines(const std::filesystem::path& path, uint64_t offset,
                std::size_t blockSize = LineReader::kBlockSize);
  TextFileLines(TextFileLines&&) = default;
  TextFileLines& operator=(TextFileLines&&) = delete;
  TextFileLines(const TextFileLines&) = delete;
  TextFileLines& operator=(const TextFileLines&) = delete;

  bool opened() const { return reader_ != nullptr; }
  LineReader& lines() { return *reader_; }

 private:
  OwnedDescriptor fd_;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace tresk::platform
