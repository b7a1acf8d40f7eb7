#pragma once
// Call records with the lines the host wrote for them. Each line goes to the call record
// assembler as the scans give it; beside it, the lines of the current call are kept as read
// (every line, also those the filter empties), with the number of the line that began the call,
// so a call can be shown as the log has it and found there.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/call_keywords.h"
#include "analysis/call_lines.h"
#include "analysis/call_record.h"
#include "platform/line_reader.h"

namespace tresk::analysis {

// One call record as the assembler hands it over, with where it stands in its file and what
// the host wrote for it. Views valid during the receiver's call only.
struct LoggedCall {
  std::string_view record;
  const RecordKeys* keys = nullptr;
  std::string_view dropped;  // the columns the call-start line dropped (its "HH:MM")
  uint64_t startLine = 0;    // the line, from 1, that began the record
  // The call's lines as read, each ended by "\n" (empty unless lines are kept): the first
  // kMostKeptLines, within kMostKeptBytes; the line that meets that bound is cut there.
  std::string_view lines;
  uint64_t linesCut = 0;  // lines of the call not kept whole
};

// The record's last line with more than blanks in it: the host's last word on the call.
std::string_view LastRecordLine(std::string_view record);

// The mark shown where a call's kept lines end before its last line.
std::string CutMark(uint64_t linesCut);

class LoggedCallReader {
 public:
  using Receiver = std::function<void(const LoggedCall& call)>;
  // With keepLines false, only the start line is followed: nothing is copied.
  LoggedCallReader(Receiver receiver, bool keepLines);

  // One line of the file as LineReader gives it, without its line end.
  void AddReaderLine(std::string_view line);
  // Every line the reader has left that starts before the file offset `until`, a block's lines
  // at once (CallRecordAssembler::AddLinesBefore). A failure of the reader is a RunError naming
  // dosName, the file as the host names it.
  void AddLinesOf(platform::LineReader& reader, std::string_view dosName,
                  uint64_t until = CallRecordAssembler::kNoEnd);
  // The end of the file; the reader may then take the lines of another, numbered from 1.
  void Finish();

 private:
  // The assembler's handler: one record to the receiver, with its lines.
  static void Take(void* on, std::string_view record, const RecordKeys& keys);

  Receiver receiver_;
  CallRecordAssembler assembler_;
  CallLines lines_;
};

}  // namespace tresk::analysis
