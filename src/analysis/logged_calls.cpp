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
    const std::size_t cut = end == 0 ? std::string_view::npos : record.rfind('\n', end - 1);
    const std::size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
    std::string_view line = record.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) return line;
    if (begin == 0) return {};
    end = begin - 1;
  }
}

LoggedCallReader::LoggedCallReader(Receiver receiver, bool keepLines)
    : receiver_(std::move(receiver)),
      assembler_(CallRecordAssembler::KeyedReceiver(
          [this](std::string_view record, const RecordKeys& keys) {
            // Handed over at the line that opens the next call, or at the end of the file:
            // what is kept so far belongs to this record.
            LoggedCall call;
            call.record = record;
            call.keys = &keys;
            call.dropped = assembler_.droppedColumns();
            call.startLine = startLine_;
            call.lines = lines_;
            call.linesCut = linesCut_;
            receiver_(call);
          })),
      keepLines_(keepLines) {}

void LoggedCallReader::StartCall() {
  startLine_ = lineNumber_;
  lines_.clear();
  keptLines_ = 0;
  linesCut_ = 0;
}

bool LoggedCallReader::Opens(std::string_view line) {
  ++lineNumber_;
  // Only a line with "*" after the dropped columns can open a record; the keyword test is left
  // for those.
  return line.size() > kDroppedColumns && line[kDroppedColumns] == '*' && OpensCallRecord(line);
}

void LoggedCallReader::Follow(std::string_view line, bool opens) {
  if (opens) StartCall();
  if (keepLines_) Keep(line);
}

void LoggedCallReader::AddReaderLine(std::string_view line) {
  const bool opens = Opens(line);
  assembler_.AddReaderLine(line);
  Follow(line, opens);
}

void LoggedCallReader::AddReaderLine(std::string_view line, platform::LineReader& reader) {
  const bool opens = Opens(line);
  assembler_.AddReaderLine(line, reader);
  Follow(line, opens);
}

void LoggedCallReader::Keep(std::string_view line) {
  if (keptLines_ < kMostKeptLines && lines_.size() < kMostKeptBytes) {
    const std::size_t room = kMostKeptBytes - lines_.size() - 1;
    lines_.append(line.substr(0, room));
    lines_ += '\n';
    ++keptLines_;
    if (line.size() > room) {
      ++linesCut_;
      keptLines_ = kMostKeptLines;  // nothing more after a cut line
    }
  } else {
    ++linesCut_;
  }
}

void LoggedCallReader::Finish() {
  assembler_.Finish();
  lineNumber_ = 0;
  StartCall();
  startLine_ = 1;
}

}  // namespace tresk::analysis
