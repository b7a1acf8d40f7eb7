#include "report_command/byte_output.h"

#include "platform/standard_streams.h"

namespace tresk::report_command {

namespace {

constexpr std::size_t kFlushAt = 64 << 10;

}  // namespace

ByteOutput::ByteOutput(const std::optional<std::string>& path) {
  if (path) file_.emplace(*path);
}

void ByteOutput::Write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushAt) Flush();
}

void ByteOutput::Flush() {
  if (file_) {
    file_->Write(buffer_);
  } else {
    // Through the platform's writer, so that a console that takes Unicode gets the boxes as such.
    platform::WriteStandardOutput(buffer_);
  }
  buffer_.clear();
}

void ByteOutput::Commit() {
  Flush();
  if (file_) file_->Commit();
}

}  // namespace tresk::report_command
