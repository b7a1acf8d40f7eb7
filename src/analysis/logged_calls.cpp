/*
 * Pairs each call record with the lines it was read from. A line goes through the assembler first,
 * which may hand a finished record to Take, and only then to the kept lines. So the receiver gets
 * the old call's lines without the line that opens the next call.
 */
#include "analysis/logged_calls.h"

#include <algorithm>

namespace tresk::analysis {

std::string CutMark(uint64_t linesCut) {
  return "[" + std::to_string(linesCut) + (linesCut == 1 ? " more line" : " more lines") +
         " of this call not shown]";
}

std::string_view LastRecordLine(std::string_view record) {
  std::size_t end = record.size();
  for (;;) {
    // When the record begins with a newline, end reaches 0; end - 1 would then wrap and rfind
    // would find that newline again, forever.
    const std::size_t cut = end == 0 ? std::string_view::npos : record.rfind('\n', end - 1);
    const std::size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
    std::string_view line = record.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) return line;
    if (begin == 0) return {};
    end = begin - 1;
  }
}

// The assembler is given this object's address for its handler, so the reader must not be moved or
// copied while in use.
LoggedCallReader::LoggedCallReader(Receiver receiver, bool keepLines)
    : receiver_(std::move(receiver)),
      assembler_(CallRecordAssembler::Handler{&LoggedCallReader::Take, this}),
      lines_(keepLines) {}

void LoggedCallReader::Take(void* on, std::string_view record, const RecordKeys& keys) {
  // Handed over at the line that opens the next call, or at the end of the file: what is
  // followed so far belongs to this record.
  const LoggedCallReader& reader = *static_cast<const LoggedCallReader*>(on);
  LoggedCall call;
  call.record = record;
  call.keys = &keys;
  call.dropped = reader.assembler_.droppedColumns();
  call.startLine = reader.lines_.startLine();
  call.lines = reader.lines_.lines();
  call.linesCut = reader.lines_.linesCut();
  reader.receiver_(call);
}

void LoggedCallReader::AddReaderLine(std::string_view line) {
  lines_(line, assembler_.AddReaderLine(line));
}

void LoggedCallReader::AddLinesOf(platform::LineReader& reader, std::string_view dosName,
                                  uint64_t until) {
  assembler_.AddLinesBefore(reader, dosName, until, lines_);
}

void LoggedCallReader::Finish() {
  // Hands over the last record while its lines are still held; restarting first would lose them.
  assembler_.Finish();
  lines_.Restart();
}

}  // namespace tresk::analysis
