#pragma once
// Call records assembled from the lines of a day file, one line at a time: the first five
// characters of each line are dropped, lines without one of the filter keywords are emptied, and
// a retained line beginning with "*" starts a new call. Each finished record that holds "@" goes
// to the receiver, in file order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "analysis/call_keywords.h"
#include "analysis/call_lines.h"
#include "analysis/node_table.h"
#include "platform/line_reader.h"

namespace tresk::analysis {

// True when the line holds "Network Transfer", "Remote", "Pending", "Send", "Receive" or
// "Connect", in any letter case.
bool IsRetainedLine(std::string_view line);

// True when the line (as read, with its dropped columns) opens a new call record: it is kept,
// and its record text begins with "*". The assembler starts a record at exactly these lines.
bool OpensCallRecord(std::string_view line);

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
  // CR LF first when lineBreak, then text. With readableAfter, text is followed by readable
  // bytes (a line as LineReader gives it), which may be copied too and then count for nothing.
  void AppendLine(bool lineBreak, std::string_view text, bool readableAfter) {
    if (readableAfter) {
      AppendFixed<platform::LineReader::kReadableAfterLine>(lineBreak, text);
    } else {
      AppendFixed<0>(lineBreak, text);
    }
  }
  // The same for a text of which kFixed bytes from its start may be read, whatever its size: a
  // text no longer is copied as one block of kFixed bytes, not by a call.
  template <std::size_t kFixed>
  void AppendFixed(bool lineBreak, std::string_view text);
  // The most bytes AppendFixed copies at once.
  static constexpr std::size_t kMostFixed = 64;

 private:
  void Reserve(std::size_t needed);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t growths_ = 0;
};

template <std::size_t kFixed>
inline void RecordBuffer::AppendFixed(bool lineBreak, std::string_view text) {
  static_assert(kFixed <= kMostFixed);
  const std::size_t extra = lineBreak ? 2 : 0;
  // One test of the room left (a text in memory is far shorter than the sizes that would wrap
  // round here): the sum beyond any size is looked at only when it fails.
  if (text.size() + (extra + kMostFixed) > capacity_ - size_) [[unlikely]] {
    if (text.size() > static_cast<std::size_t>(-1) - kMostFixed - extra - size_) {
      throw std::bad_alloc();
    }
    Reserve(size_ + extra + text.size() + kMostFixed);
  }
  const std::size_t needed = size_ + extra + text.size();
  // The line break is written whether or not it is wanted (the room is there), so the text
  // follows it or overwrites it with no test.
  char* at = data_ + size_;
  at[0] = '\r';
  at[1] = '\n';
  at += extra;
  if (!text.empty()) {
    if (kFixed > 0 && text.size() <= kFixed) {
      // In pieces of 32 bytes, each one load and one store where the processor has 32-byte
      // vectors (a copy of kFixed bytes is made of 16-byte ones).
      typedef char Piece __attribute__((vector_size(32)));
      static_assert(kFixed % sizeof(Piece) == 0);
      for (std::size_t i = 0; i < kFixed; i += sizeof(Piece)) {
        Piece piece;
        std::memcpy(&piece, text.data() + i, sizeof piece);
        std::memcpy(at + i, &piece, sizeof piece);
      }
    } else {
      std::memcpy(at, text.data(), text.size());
    }
  }
  size_ = needed;
}

class CallRecordAssembler {
 public:
  using Receiver = std::function<void(std::string_view record)>;
  // Also given where the accumulation's keywords first occur in the record, as FindRecordKeys
  // would find them: the assembler finds them in the same pass over each line as the filter.
  using KeyedReceiver = std::function<void(std::string_view record, const RecordKeys& keys)>;
  // A keyed receiver as the loop calls it: one plain function and the object it works on, with
  // no test and no copy of the record's view (a std::function costs both, each record).
  // Every record handed over is followed by kReadableAfterRecord bytes that may be read.
  struct Handler {
    void (*handle)(void* on, std::string_view record, const RecordKeys& keys);
    void* on;
    // Calls receive(record, keys); receive must outlive the assembler.
    template <typename Receive>
    static Handler Of(Receive& receive) {
      return {[](void* object, std::string_view record, const RecordKeys& keys) {
                (*static_cast<Receive*>(object))(record, keys);
              },
              &receive};
    }
  };
  static constexpr std::size_t kReadableAfterRecord = RecordBuffer::kMostFixed;
  explicit CallRecordAssembler(Handler handler) : handler_(handler) {}
  explicit CallRecordAssembler(Receiver receiver)
      : receiver_(std::move(receiver)),
        handler_{[](void* on, std::string_view record, const RecordKeys&) {
                   (*static_cast<Receiver*>(on))(record);
                 },
                 &receiver_} {}
  explicit CallRecordAssembler(KeyedReceiver receiver)
      : keyedReceiver_(std::move(receiver)), handler_(Handler::Of(keyedReceiver_)) {}
  // Its handler points into it.
  CallRecordAssembler(const CallRecordAssembler&) = delete;
  CallRecordAssembler& operator=(const CallRecordAssembler&) = delete;

  // One line of the file, without its line end.
  bool AddLine(std::string_view line);
  // The same for a line as LineReader gives it, whose padding lets it be searched in place.
  bool AddReaderLine(std::string_view line);
  // The same for the line reader's last line, whose map of the keywords' openings is read
  // where the reader has one: only the places it marks are compared. In line, so a line the
  // reader has not mapped costs no more than by AddReaderLine(line).
  bool AddReaderLine(std::string_view line, platform::LineReader& reader) {
    if (&reader != watching_) [[unlikely]]
      Watch(reader);
    if (reader.Mapped(line)) return AddMapped(line, reader);
    return Add(line, true);
  }
  // Every line the reader has left, as AddReaderLine(line, reader) would take them one by one:
  // the lines of each block are taken at once from its map. A failure of the reader is a
  // RunError naming dosName, the file as the host names it.
  void AddLinesOf(platform::LineReader& reader, std::string_view dosName);
  // Nothing follows the lines but the assembly.
  struct NoLineFollower {
    void operator()(std::string_view, bool) const {}
  };
  static constexpr uint64_t kNoEnd = ~uint64_t{0};
  // The same for the lines that start before the file offset `until`, each also given to
  // follow(line, opened) once it is taken (whether it opened a record, as AddReaderLine gives),
  // in the same loop on the baseline instructions: for NoLineFollower and CallLines.
  template <typename Follow>
  void AddLinesBefore(platform::LineReader& reader, std::string_view dosName, uint64_t until,
                      Follow& follow);
  // Whether AddLinesOf runs its loop compiled for the wider instructions of this processor
  // (AVX2 and BMI2), as it does when the map is made with one of the wide forms.
  static bool WideLoop();
  // The lines of the reader's block that start before the file offset `until`, taken at once as
  // AddReaderLine(line, reader) would take them, while the record holds at most maxRecord bytes
  // and at most maxRecords records were handed over: false once a line passed a limit (that
  // line taken). Next gives the line the block's lines end at.
  bool AddLinesOfBlockBefore(platform::LineReader& reader, uint64_t until, std::size_t maxRecord,
                             std::size_t maxRecords);
  // How many records were handed over.
  std::size_t handedOver() const { return handedOver_; }
  // The end of the file: the last record is handed over if it holds "@", whether or not it
  // begins with "*". The assembler is then empty and may take the lines of another file.
  void Finish();

  // The record being assembled (lines joined by CR LF).
  std::string_view record() const { return record_.view(); }
  // The columns dropped from the line that began it, when a call-start line did (they hold the
  // call's time of day on the host's lines); empty for the lines before a file's first call.
  std::string_view droppedColumns() const { return {dropped_, droppedLength_}; }
  const RecordBuffer& buffer() const { return record_; }
  // Asks the reader once to map the openings (it does unless the scan of each line is in use);
  // before its first line is read, so its first block is mapped once.
  void Watch(platform::LineReader& reader);

 private:
  bool Add(std::string_view line, bool readableAfter);
  // AddLinesOf's loop, compiled for the processor's baseline and, where it has them, for the
  // wider instructions.
  void AddLinesOfBlocks(platform::LineReader& reader, std::string_view dosName);
  // The loop itself, with what follows each line.
  template <typename Follow>
  void LinesBefore(platform::LineReader& reader, std::string_view dosName, uint64_t until,
                   Follow& follow);
  void AddLinesOfBlocksWide(platform::LineReader& reader, std::string_view dosName);
  // AddLinesOfBlockBefore's loop, likewise.
  bool TakeBlockBefore(platform::LineReader& reader, uint64_t until, std::size_t maxRecord,
                       std::size_t maxRecords);
  bool TakeBlockBeforeWide(platform::LineReader& reader, uint64_t until, std::size_t maxRecord,
                           std::size_t maxRecords);
  bool AddMapped(std::string_view line, const platform::LineReader& reader);
  bool AddMappedLine(std::string_view line, uint64_t marks, const platform::LineReader& reader);
  // A retained line that opens a call: the record before it is handed over if it is one.
  void StartRecord(std::string_view line);
  // A retained line's text joined on, with the record keywords it holds (bit k of seen: key k + 1,
  // at offset at[k] of the text).
  // kFixed bytes from the text's start may be read (RecordBuffer::AppendFixed).
  template <std::size_t kFixed>
  void Append(std::string_view text, uint32_t seen,
              const std::array<std::size_t, kRecordWordCount>& at);
  // Out of line: in the loop it would take registers the line scan uses.
  [[gnu::noinline]] void HandOver();
  void Restart();

  Receiver receiver_;
  KeyedReceiver keyedReceiver_;
  Handler handler_;
  RecordBuffer record_;
  // Kept as lines are joined, so the record is never searched again: no keyword and no line
  // end spans two lines.
  RecordKeys keys_;
  // Bit k: keys_ has no position yet for record keyword k + 1.
  uint32_t missing_ = (uint32_t{1} << (RecordKeys::kCount - 1)) - 1;
  // The reader last asked to map the keywords' openings (a line that is not Mapped is scanned on
  // its own, whatever the reader).
  const platform::LineReader* watching_ = nullptr;
  char dropped_[kDroppedColumns] = {};
  uint8_t droppedLength_ = 0;
  std::size_t handedOver_ = 0;
};

}  // namespace tresk::analysis
