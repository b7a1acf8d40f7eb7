#include "platform/line_reader.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "common/run_error.h"

namespace tresk::platform {

namespace {
constexpr char kEndOfText = 26;
}

LineReader::LineReader(int fd, std::size_t blockSize) : fd_(fd), block_(blockSize) {}

bool LineReader::Fill() {
  if (exhausted_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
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

bool LineReader::HaveByte() {
  return begin_ < end_ || Fill();
}

bool LineReader::AtEnd() {
  return !HaveByte();
}

bool LineReader::Next(std::string_view& line) {
  if (!HaveByte()) return false;
  carried_.clear();
  bool carrying = false;
  for (;;) {
    const char* start = block_.data() + begin_;
    const std::size_t available = end_ - begin_;
    // The nearest CR or LF; memchr twice is far faster than a byte loop on long lines.
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - start) : available;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', lfAt));
    const std::size_t stop = cr ? static_cast<std::size_t>(cr - start) : lfAt;
    if (stop == available) {
      // No line end in this block: keep what there is and read on.
      carried_.append(start, available);
      carrying = true;
      begin_ = end_;
      if (!Fill()) {
        line = carried_;
        return true;
      }
      continue;
    }
    const bool isCr = start[stop] == '\r';
    if (carrying) {
      carried_.append(start, stop);
      line = carried_;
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
          line = carried_;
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
