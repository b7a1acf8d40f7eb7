/*
 * Gathers output in buffer_ and passes each full block to one background thread, so that one block
 * is written while the next is made. pending_, guarded by mutex_, says whose handed_ is: the
 * writing thread's while set, the caller's otherwise. Commit comes last: it writes the remainder
 * on the calling thread once the writer is idle.
 */
#include "report_command/byte_output.h"

#include <utility>

#include "platform/standard_streams.h"

namespace tresk::report_command {

namespace {

// Large enough that handing over costs nothing beside writing.
constexpr std::size_t kHandOverAt = 256 << 10;

}  // namespace

ByteOutput::ByteOutput(const std::optional<std::string>& path) {
  if (path) file_.emplace(*path);
}

ByteOutput::~ByteOutput() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void ByteOutput::Write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kHandOverAt) HandOver();
}

void ByteOutput::WaitForWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  // failure_ is kept, so each later wait throws it again.
  if (failure_) std::rethrow_exception(failure_);
}

void ByteOutput::HandOver() {
  WaitForWriter();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::swap(handed_, buffer_);
    pending_ = true;
  }
  // The swap left the block written before in buffer_; it must go before new bytes are appended.
  buffer_.clear();
  if (!writer_.joinable()) {
    writer_ = std::thread([this] { WriteHanded(); });
  } else {
    changed_.notify_all();
  }
}

void ByteOutput::WriteHanded() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    if (!pending_) return;
    // Writing unlocked is sound because pending_ stays set until the block is done.
    lock.unlock();
    std::exception_ptr failure;
    try {
      WriteOut(handed_);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    pending_ = false;
    changed_.notify_all();
  }
}

void ByteOutput::WriteOut(std::string_view bytes) {
  if (file_) {
    file_->Write(bytes);
  } else {
    // Through the platform's writer, so that a console that takes Unicode gets the boxes as such.
    platform::WriteStandardOutput(bytes);
  }
}

void ByteOutput::Commit() {
  WaitForWriter();
  WriteOut(buffer_);
  buffer_.clear();
  if (file_) file_->Commit();
}

}  // namespace tresk::report_command
