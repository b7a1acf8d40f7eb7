#pragma once
// The words a day file is read by, in one place: the filter keywords that keep a line in its call
// record, the record keywords the accumulation reads, the columns every line drops, and what
// marks the first line of a call. The line filter, the record scan and its vector form, the
// chunked scan and the archive all take them from here.

#include <array>
#include <cstddef>
#include <string_view>

namespace tresk::analysis {

// The first columns of every line (the time of day) are never part of a call record.
inline constexpr std::size_t kDroppedColumns = 5;

// A line holding one of these, in any letter case, keeps its text in the call record; any other
// line is emptied.
inline constexpr std::array<std::string_view, 6> kFilterKeywords = {
    "Network Transfer", "Remote", "Pending", "Send", "Receive", "Connect"};

// The keywords the accumulation reads in a call record, and where each first occurs in it.
struct RecordKeys {
  enum Key : std::size_t {
    kAt,
    kConnectTime,
    kAnswering,
    kSendOk,
    kReceiveOk,
    kSending,
    kReceived,
    kMaxPacket,
    kCount
  };
  static constexpr std::array<std::string_view, kCount> kWords = {
      "@",          "Connect Time ", "Answering", "Send OK",
      "Receive OK", "Sending ",      "Received ", "Max Packet: "};

  // Position (from 1) of the first case-insensitive occurrence of each keyword, 0 when absent,
  // as FindText gives it.
  std::array<std::size_t, kCount> position{};
};

// The record keywords after "@" (which is a single byte and looked for on its own).
inline constexpr std::size_t kRecordWordCount = RecordKeys::kCount - 1;

// The filter keyword a record keyword begins with (so it can only stand where that one does),
// as its index in kFilterKeywords; kFilterKeywords.size() when it begins with none.
constexpr std::size_t FilterKeywordOpening(std::string_view word) {
  for (std::size_t k = 0; k < kFilterKeywords.size(); ++k) {
    if (word.substr(0, kFilterKeywords[k].size()) == kFilterKeywords[k]) return k;
  }
  return kFilterKeywords.size();
}

// The filter keywords, then the record keywords after "@" in RecordKeys order: what one pass
// over a line looks for.
inline constexpr auto kLineKeywords = [] {
  std::array<std::string_view, kFilterKeywords.size() + kRecordWordCount> all{};
  for (std::size_t k = 0; k < kFilterKeywords.size(); ++k) all[k] = kFilterKeywords[k];
  for (std::size_t k = 0; k < kRecordWordCount; ++k) {
    all[kFilterKeywords.size() + k] = RecordKeys::kWords[k + 1];
  }
  return all;
}();

// The part of a line that goes into its call record: all but the dropped columns.
inline std::string_view RecordText(std::string_view line) {
  return line.size() > kDroppedColumns ? line.substr(kDroppedColumns) : std::string_view{};
}

// A "*" first in the record text marks the first line of a call (if the line is kept).
inline bool MarksCallStart(std::string_view recordText) {
  return !recordText.empty() && recordText.front() == '*';
}

}  // namespace tresk::analysis
