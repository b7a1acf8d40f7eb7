#pragma once
// Call records assembled from the lines of a day file, one line at a time: the first five
// characters of each line are dropped, lines without one of the filter keywords are emptied, and
// a retained line beginning with "*" starts a new call. Each finished record that holds "@" goes
// to the receiver, in file order.

#include <cstddef>
#include <functional>
#include <string_view>

namespace tresk {

// True when the line holds "Network Transfer", "Remote", "Pending", "Send", "Receive" or
// "Connect", in any letter case.
bool IsRetainedLine(std::string_view line);

// A growing byte buffer whose growth leaves untouched capacity untouched (no fill, no copy
// where the allocator can move pages instead), so a record of hundreds of megabytes costs about
// its own size in memory.
class RecordBuffer {
 public:
  RecordBuffer() = default;
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  std::string_view view() const { return {data_, size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // How often the storage was (re)allocated, for tests of the growth.
  std::size_t growths() const { return growths_; }

  void clear() { size_ = 0; }
  void Append(std::string_view text);

 private:
  void Reserve(std::size_t needed);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t growths_ = 0;
};

class CallRecordAssembler {
 public:
  using Receiver = std::function<void(std::string_view record)>;
  explicit CallRecordAssembler(Receiver receiver) : receiver_(std::move(receiver)) {}

  // One line of the file, without its line end.
  void AddLine(std::string_view line);
  // The end of the file: the last record is handed over if it holds "@", whether or not it
  // begins with "*". The assembler is then empty and may take the lines of another file.
  void Finish();

  // The record being assembled (lines joined by CR LF).
  std::string_view record() const { return record_.view(); }
  const RecordBuffer& buffer() const { return record_; }

 private:
  Receiver receiver_;
  RecordBuffer record_;
  bool recordHasAt_ = false;  // kept as lines are joined, so the record is never searched again
};

}  // namespace tresk
