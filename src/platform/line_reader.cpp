#include "platform/line_reader.h"

#include <errno.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include "common/run_error.h"

namespace tresk::platform {

namespace {
constexpr char kEndOfText = 26;
}  // namespace

LineReader::LineReader(int fd, std::size_t blockSize)
    : fd_(fd), blockSize_(blockSize), block_(blockSize + kChunk) {}

bool LineReader::Fill() {
  if (exhausted_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, block_.data(), blockSize_);
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      scanAt_ = 0;
      ends_ = LineEndsAt(block_.data());
      // Nothing after an end-of-text mark is text.
      if (const void* mark = std::memchr(block_.data(), kEndOfText, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - block_.data());
        exhausted_ = true;
        return end_ > 0;
      }
      return true;
    }
    if (got == 0) {
      exhausted_ = true;
      return false;
    }
    if (errno != EINTR) throw RunError("Device I/O error", std::strerror(errno));
  }
}

std::size_t LineReader::NextLineEnd() {
  while (begin_ >= scanAt_ + kChunk) {
    scanAt_ += kChunk;
    ends_ = LineEndsAt(block_.data() + scanAt_);
  }
  // begin_ may lie before the mask when the lines' fast path moved it on: there were no line
  // ends between them.
  uint64_t ends = ends_ & (~uint64_t{0} << (begin_ > scanAt_ ? begin_ - scanAt_ : 0));
  while (ends == 0) {
    scanAt_ += kChunk;
    if (scanAt_ >= end_) return end_;
    ends_ = LineEndsAt(block_.data() + scanAt_);
    ends = ends_;
  }
  // Bytes beyond end_ are left over from an earlier block or padding: never a line end.
  const std::size_t at = scanAt_ + static_cast<std::size_t>(std::countr_zero(ends));
  return at < end_ ? at : end_;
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
    const char* start = block_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const std::size_t stop = NextLineEnd() - begin_;
    if (stop == available) {
      // No line end in this block: keep what there is and read on.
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

}  // namespace tresk::platform
