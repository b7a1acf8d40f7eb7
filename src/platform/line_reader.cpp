#include "platform/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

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

// The length of a regular file; nothing for anything else (a pipe, a device).
std::optional<uint64_t> RegularLength(int fd) {
  sys::Status status;
  if (sys::StatusOfOpen(fd, status) != 0 || status.kind != sys::Kind::Regular) return {};
  return static_cast<uint64_t>(std::max<int64_t>(status.size, 0));
}

uint64_t PositionOf(int fd) {
  const int64_t at = sys::Position(fd);
  return at > 0 ? static_cast<uint64_t>(at) : 0;
}

// A block no larger than what is left of a file (a page at least), so a small file does not
// cost a megabyte of zeroed memory; a file that grows meanwhile takes more reads.
std::size_t BlockSizeFor(std::optional<uint64_t> length, uint64_t at, std::size_t most) {
  if (!length) return most;
  const uint64_t left = *length > at ? *length - at : 0;
  return static_cast<std::size_t>(std::min<uint64_t>(std::max<uint64_t>(left + 1, 4096), most));
}

[[noreturn]] void FailCut() {
  throw base::RunError("Device I/O error", "",
                       "Another program made the file shorter while it was being read.\n"
                       "Run again once nothing else writes to it.");
}

}  // namespace

LineReader::LineReader(int fd, std::size_t blockSize, SharedFileViews* views)
    : fd_(fd),
      blockSize_(BlockSizeFor(RegularLength(fd), PositionOf(fd), blockSize)),
      endsMap_((blockSize_ + 63) / 64 + 2, 0) {
  readOffset_ = PositionOf(fd);
  blockOffset_ = readOffset_;
  shared_ = views;
  // Viewed when it is more than a block: a smaller file costs less to read than to view.
  const uint64_t length = RegularLength(fd).value_or(0);
  if (shared_ != nullptr && length > readOffset_ + blockSize_) viewedLength_ = length;
}

LineReader::~LineReader() = default;

void LineReader::CheckIntact() const {
  if (view_ != nullptr && view_->Damaged()) FailCut();
}

void LineReader::EndView() {
  CheckIntact();
  view_.reset();
}

bool LineReader::ViewNext() {
  view_ = shared_->At(fd_, readOffset_);
  return view_ != nullptr;
}

std::size_t LineReader::FromView() {
  bool fresh = false;  // view_ was made for readOffset_ just now
  while (readOffset_ < viewedLength_) {
    if (view_ == nullptr) {
      if (!ViewNext()) break;  // no view to be had: the file is read
      fresh = true;
    }
    const uint64_t readable = view_->offset() + view_->readable();
    const uint64_t end = std::min(view_->offset() + view_->length(), viewedLength_);
    if (readOffset_ >= view_->offset() && readOffset_ < end && readOffset_ + kPadding < readable) {
      const uint64_t most = std::min<uint64_t>(end, readable - kPadding) - readOffset_;
      block_ = view_->data() + (readOffset_ - view_->offset());
      return static_cast<std::size_t>(std::min<uint64_t>(most, blockSize_));
    }
    EndView();
    // The rest is read: the last bytes of the file, fewer than kPadding, or what was added.
    if (fresh || end >= viewedLength_) break;
  }
  EndView();
  if (viewedLength_ > 0) seekToRead_ = true;
  viewedLength_ = 0;
  return 0;
}

void LineReader::MapBlock() {
  const std::size_t words = (end_ + 63) / 64;
  // The bits of a word that stand for the block's bytes (a view has the file's next ones after).
  const auto inBlock = [this](std::size_t word) {
    return 64 * word + 64 <= end_ ? ~uint64_t{0} : (uint64_t{1} << (end_ % 64)) - 1;
  };
  std::size_t word = 0;  // the first word the loop below maps
  if (watched_ != nullptr) {
    // One pass maps the block; only the word of an end-of-text mark is looked at again.
    const bool marked =
        MapLineWords(block_, words, *watched_, endsMap_.data(), openingsMap_.data());
    word = words;
    if (marked) {
      for (word = 0; word < words; ++word) {
        uint64_t ends;
        uint64_t marks;
        MarksAt(block_ + 64 * word, ends, marks);
        if ((marks & inBlock(word)) != 0) break;
      }
    }
  }
  for (; word < words; ++word) {
    uint64_t ends;
    uint64_t marks;
    MarksAt(block_ + 64 * word, ends, marks);
    endsMap_[word] = ends;
    marks &= inBlock(word);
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
  std::fill(endsMap_.begin() + static_cast<std::ptrdiff_t>(used), endsMap_.end(), 0);
  if (watched_ != nullptr) {
    std::fill(openingsMap_.begin() + static_cast<std::ptrdiff_t>(used), openingsMap_.end(), 0);
  }
}

void LineReader::Watch(const Openings& openings) {
  if (watched_ == &openings || CurrentScanPath() == ScanPath::kLines) return;
  watched_ = &openings;
  openingsMap_.assign(endsMap_.size(), 0);
  if (end_ > 0) MapBlock();
}

bool LineReader::Fill() {
  if (exhausted_) return false;
  int64_t got = static_cast<int64_t>(FromView());
  if (got == 0) {
    if (seekToRead_) {
      if (sys::SeekTo(fd_, static_cast<int64_t>(readOffset_)) != 0) {
        throw base::RunError("Device I/O error", sys::ErrorText(errno));
      }
      seekToRead_ = false;
    }
    if (!owned_) owned_.reset(new char[blockSize_ + kPadding]);
    block_ = owned_.get();
    got = sys::Read(fd_, owned_.get(), blockSize_);
    if (got < 0) throw base::RunError("Device I/O error", sys::ErrorText(errno));
    std::memset(owned_.get() + got, 0, kPadding);
  }
  if (got == 0) {
    exhausted_ = true;
    return false;
  }
  blockOffset_ = readOffset_;
  readOffset_ += static_cast<uint64_t>(got);
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  MapBlock();
  CheckIntact();  // the map read every byte of a view's block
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
    const char* start = block_ + begin_;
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
                             std::size_t blockSize, SharedFileViews* views) {
  // The last descriptors are left to the run's own opens, which other threads' readers must
  // never make fail.
  constexpr uint64_t kLeftForTheRun = 2;
  fd_ = OwnedDescriptor(sys::OpenLeaving(path, sys::kReadOnly, kLeftForTheRun));
  if (!fd_.IsOpen()) return;
  if (sys::SeekTo(fd_.get(), static_cast<int64_t>(offset)) != 0) return;
  reader_ = std::make_unique<LineReader>(fd_.get(), blockSize, views);
}

}  // namespace tresk::platform
