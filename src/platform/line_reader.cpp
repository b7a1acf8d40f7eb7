#include "platform/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "base/byte_vectors.h"
#include "base/run_error.h"
#include "base/text.h"
#include "platform/system.h"

namespace tresk::platform {

namespace {

// Bit i: byte i of the 64 at text is a CR or an LF (ends), a Ctrl-Z (marks).
void MarksAt(const char* text, uint64_t& ends, uint64_t& marks) {
  ends = 0;
  marks = 0;
#if TRESK_VECTOR_SCAN
  base::bytes16::Vector anyMark{};
  for (std::ptrdiff_t part = 0; part < 4; ++part) {
    const base::bytes16::Vector bytes = base::bytes16::Load(text + 16 * part);
    const uint64_t endBits =
        base::bytes16::Bits(base::bytes16::Equal(bytes, '\r') | base::bytes16::Equal(bytes, '\n'));
    ends |= endBits << (16 * part);
    anyMark |= base::bytes16::Equal(bytes, static_cast<uint8_t>(base::kEndOfText));
  }
  // The mark is rare: its bits are worked out only where it stands.
  if (base::bytes16::SpacedBits(anyMark) != 0) {
    for (std::ptrdiff_t part = 0; part < 4; ++part) {
      const base::bytes16::Vector mark = base::bytes16::Equal(
          base::bytes16::Load(text + 16 * part), static_cast<uint8_t>(base::kEndOfText));
      marks |= uint64_t{base::bytes16::Bits(mark)} << (16 * part);
    }
  }
#else
  for (std::size_t i = 0; i < 64; ++i) {
    if (text[i] == '\r' || text[i] == '\n') ends |= uint64_t{1} << i;
    if (text[i] == base::kEndOfText) marks |= uint64_t{1} << i;
  }
#endif
}

// A block no larger than what is left of a file (a page at least), so a small file does not
// cost a megabyte of zeroed memory; a file that grows meanwhile takes more reads.
std::size_t BlockSizeFor(int fd, std::size_t most) {
  sys::Status status;
  if (sys::StatusOfOpen(fd, status) != 0 || status.kind != sys::Kind::Regular) return most;
  const int64_t at = sys::Position(fd);
  const uint64_t left = at >= 0 && status.size > at ? static_cast<uint64_t>(status.size - at) : 0;
  return static_cast<std::size_t>(std::min<uint64_t>(std::max<uint64_t>(left + 1, 4096), most));
}

}  // namespace

LineReader::LineReader(int fd, std::size_t blockSize)
    : fd_(fd),
      blockSize_(BlockSizeFor(fd, blockSize)),
      block_(new char[blockSize_ + kPadding]),
      endsMap_((blockSize_ + 63) / 64 + 2, 0) {
  const int64_t at = sys::Position(fd);
  readOffset_ = at > 0 ? static_cast<uint64_t>(at) : 0;
  blockOffset_ = readOffset_;
}

void LineReader::MapBlock() {
  const std::size_t words = (end_ + 63) / 64;
  std::size_t word = 0;  // the first word the loop below maps
  if (watched_ != nullptr) {
    // One pass maps the block; only the word of an end-of-text mark is looked at again.
    const bool marked =
        MapLineWords(block_.get(), words, *watched_, endsMap_.data(), openingsMap_.data());
    word = words;
    if (marked) {
      for (word = 0; word < words; ++word) {
        uint64_t ends;
        uint64_t marks;
        MarksAt(block_.get() + 64 * word, ends, marks);
        if (marks != 0) break;
      }
    }
  }
  for (; word < words; ++word) {
    uint64_t ends;
    uint64_t marks;
    MarksAt(block_.get() + 64 * word, ends, marks);
    endsMap_[word] = ends;
    if (marks != 0) {
      // Nothing after an end-of-text mark is text.
      end_ = std::min(end_, 64 * word + static_cast<std::size_t>(std::countr_zero(marks)));
      exhausted_ = true;
      sawEndOfText_ = true;
      break;
    }
  }
  // No line end or opening past the text.
  const std::size_t used = (end_ + 63) / 64;
  if (end_ % 64 != 0) {
    const uint64_t valid = (uint64_t{1} << (end_ % 64)) - 1;
    endsMap_[used - 1] &= valid;
    if (watched_ != nullptr) openingsMap_[used - 1] &= valid;
  }
  // Only the words this block or an earlier one set are cleared: a short block (a chunk's reader
  // past its end) clears no more than it read.
  const auto from = static_cast<std::ptrdiff_t>(used);
  const auto to = static_cast<std::ptrdiff_t>(std::max({used, words, setWords_}));
  std::fill(endsMap_.begin() + from, endsMap_.begin() + to, 0);
  if (watched_ != nullptr) std::fill(openingsMap_.begin() + from, openingsMap_.begin() + to, 0);
  setWords_ = used;
}

void LineReader::Watch(const Openings& openings) {
  if (watched_ == &openings || CurrentScanPath() == ScanPath::kLines) return;
  watched_ = &openings;
  openingsMap_.assign(endsMap_.size(), 0);
  if (end_ > 0) MapBlock();
}

std::size_t LineReader::NextReadSize() const {
  if (blocksEnd_ == ~uint64_t{0}) return blockSize_;
  if (readOffset_ >= blocksEnd_)
    return std::max<std::size_t>(1, std::min(blockSize_, afterBlocks_));
  // The blocks left before the end, all of about the same size: none of a few bytes at the end.
  const uint64_t left = blocksEnd_ - readOffset_;
  const uint64_t blocks = (left + blockSize_ - 1) / blockSize_;
  return static_cast<std::size_t>((left + blocks - 1) / blocks);
}

bool LineReader::Fill() {
  if (exhausted_) return false;
  const int64_t got = sys::Read(fd_, block_.get(), NextReadSize());
  if (got < 0) throw base::RunError("Device I/O error", sys::ErrorText(errno));
  std::memset(block_.get() + std::max<int64_t>(got, 0), 0, kPadding);
  if (got == 0) {
    exhausted_ = true;
    return false;
  }
  blockOffset_ = readOffset_;
  readOffset_ += static_cast<uint64_t>(got);
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  MapBlock();
  return end_ > 0;
}

std::size_t LineReader::LineEndFrom(std::size_t from) const {
  if (from >= end_) return end_;
  std::size_t word = from / 64;
  uint64_t ends = endsMap_[word] & (~uint64_t{0} << (from % 64));
  while (ends == 0) {
    if (64 * ++word >= end_) return end_;
    ends = endsMap_[word];
  }
  return 64 * word + static_cast<std::size_t>(std::countr_zero(ends));
}

std::size_t LineReader::LastLinesEnd() const {
  if (end_ < 2) return 0;
  const std::size_t last = end_ - 2;  // the last place whose line end has a byte after it
  std::size_t word = last / 64;
  uint64_t ends = endsMap_[word] & (~uint64_t{0} >> (63 - last % 64));
  while (ends == 0) {
    if (word == 0) return 0;
    ends = endsMap_[--word];
  }
  return 64 * word + static_cast<std::size_t>(63 - std::countl_zero(ends)) + 1;
}

std::string_view LineReader::CarriedLine() {
  const std::size_t size = carried_.size();
  carried_.append(kReadableAfterLine, '\0');
  return std::string_view(carried_.data(), size);
}

bool LineReader::HaveByte() {
  return begin_ < end_ || Fill();
}

bool LineReader::AtEnd() {
  return !HaveByte();
}

bool LineReader::NextAnyLine(std::string_view& line) {
  if (!HaveByte()) return false;
  carried_.clear();
  bool carrying = false;
  for (;;) {
    const char* start = block_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const std::size_t stop = NextLineEnd() - begin_;
    if (stop == available) {
      // No line end in this block: keep what there is and read on.
      if (carried_.size() + available > maxLine_) {
        lineTooLong_ = true;
        return false;
      }
      carried_.append(start, available);
      carrying = true;
      begin_ = end_;
      if (!Fill()) {
        line = CarriedLine();
        return true;
      }
      continue;
    }
    const bool isCr = start[stop] == '\r';
    if (carrying) {
      carried_.append(start, stop);
      line = CarriedLine();
    } else {
      line = std::string_view(start, stop);
    }
    begin_ += stop + 1;
    if (isCr) {
      // A CR LF pair is one line end, also when the LF opens the next block. Refilling may
      // overwrite the block the line points into, so the line is carried first.
      if (begin_ == end_ && !exhausted_) {
        if (!carrying) {
          carried_.assign(line);
          line = CarriedLine();
        }
        if (Fill() && block_[begin_] == '\n') ++begin_;
      } else if (begin_ < end_ && block_[begin_] == '\n') {
        ++begin_;
      }
    }
    return true;
  }
}

TextFileLines::TextFileLines(const std::filesystem::path& path, uint64_t offset,
                             std::size_t blockSize) {
  // The last descriptors are left to the run's own opens, which other threads' readers must
  // never make fail.
  constexpr uint64_t kLeftForTheRun = 2;
  fd_ = OwnedDescriptor(sys::OpenLeaving(path, sys::kReadOnly, kLeftForTheRun));
  if (!fd_.IsOpen()) return;
  if (sys::SeekTo(fd_.get(), static_cast<int64_t>(offset)) != 0) return;
  reader_ = std::make_unique<LineReader>(fd_.get(), blockSize);
}

}  // namespace tresk::platform
