#include "analysis/call_record.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "analysis/keyword_set.h"

namespace tresk {

namespace {

const KeywordSet& FilterKeywords() {
  // Most lines hold a keyword near their start: the scan tests openings and stops at the first.
  static const KeywordSet keys{
      {"Network Transfer", "Remote", "Pending", "Send", "Receive", "Connect"},
      KeywordSet::Anchor::Opening};
  return keys;
}

constexpr std::size_t kDroppedColumns = 5;

}  // namespace

bool IsRetainedLine(std::string_view line) {
  return FilterKeywords().AnyIn(line);
}

RecordBuffer::~RecordBuffer() {
  std::free(data_);
}

void RecordBuffer::Reserve(std::size_t needed) {
  if (needed <= capacity_) return;
  std::size_t grown = capacity_ < 4096 ? 4096 : capacity_;
  while (grown < needed) {
    if (grown > static_cast<std::size_t>(-1) / 2) {
      grown = needed;
      break;
    }
    grown *= 2;
  }
  // realloc rather than new + copy: large blocks are moved by remapping their pages.
  void* moved = std::realloc(data_, grown);
  if (moved == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(moved);
  capacity_ = grown;
  ++growths_;
}

void RecordBuffer::Append(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > static_cast<std::size_t>(-1) - size_) throw std::bad_alloc();
  Reserve(size_ + text.size());
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
}

void CallRecordAssembler::AddLine(std::string_view line) {
  std::string_view text = line.size() > kDroppedColumns ? line.substr(kDroppedColumns) : "";
  if (!IsRetainedLine(text)) text = {};

  if (!text.empty() && text.front() == '*') {
    const std::string_view finished = record_.view();
    if (!finished.empty() && finished.front() == '*' && recordHasAt_) receiver_(finished);
    record_.clear();
    recordHasAt_ = false;
  }

  // An emptied line still adds its line break once the record has begun.
  if (!record_.empty()) record_.Append("\r\n");
  record_.Append(text);
  if (!recordHasAt_ && !text.empty() && std::memchr(text.data(), '@', text.size()) != nullptr)
    recordHasAt_ = true;
}

void CallRecordAssembler::Finish() {
  if (!record_.empty() && recordHasAt_) receiver_(record_.view());
  record_.clear();
  recordHasAt_ = false;
}

}  // namespace tresk
