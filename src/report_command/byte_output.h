#pragma once
// Where the report mode's output goes as it is made: standard output, or a file replaced whole
// once all of it is written (written beside it and renamed over it). Written in pieces, so a
// view that streams its rows holds none of its output; the pieces are written out by a thread of
// their own while the next is made.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/read_only_files.h"

namespace tresk::report_command {

class ByteOutput {
 public:
  // Standard output without a path.
  explicit ByteOutput(const std::optional<std::string>& path);
  // What was handed to the writing thread is written first; what was not is dropped.
  ~ByteOutput();
  ByteOutput(const ByteOutput&) = delete;
  ByteOutput& operator=(const ByteOutput&) = delete;

  // A failure to write what was written before is thrown here or by Commit.
  void Write(std::string_view bytes);
  // Everything written reaches its place: the file is renamed into place, standard output
  // flushed.
  void Commit();
  // The file's temporary, for a writer that writes it by its name (SQLite); only with a path.
  const std::filesystem::path& temporary() const { return file_->temporary(); }
  const std::string& name() const { return file_->name(); }

 private:
  // The bytes made so far to the writing thread, once it has written what it had.
  void HandOver();
  // Until the writing thread has written what it had; its failure is thrown here.
  void WaitForWriter();
  void WriteOut(std::string_view bytes);
  void WriteHanded();

  std::optional<platform::FileReplacement> file_;
  std::string buffer_;  // made and not yet handed over
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string handed_;  // written by the writing thread while pending_
  bool pending_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread writer_;  // started at the first hand-over
};

}  // namespace tresk::report_command
