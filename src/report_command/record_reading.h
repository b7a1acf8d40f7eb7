#pragma once
// The call records of a reader's lines, assembled as the classic scan assembles them, with the
// columns each call-start line dropped (where the host writes the call's time).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/call_record.h"
#include "platform/line_reader.h"

namespace tresk::report_command {

// Hands every call record the reader gives to onRecord(record, keys, dropped); with `before`,
// of the lines that start before that offset only.
template <typename OnRecord>
void ReadRecords(platform::LineReader& lines, const std::string& dosName,
                 std::optional<uint64_t> before, OnRecord onRecord) {
  const analysis::CallRecordAssembler* assembler = nullptr;
  analysis::CallRecordAssembler assembly(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        onRecord(record, keys, assembler->droppedColumns());
      }));
  assembler = &assembly;
  // A block's lines at once.
  if (before) {
    analysis::CallRecordAssembler::NoLineFollower none;
    assembly.AddLinesBefore(lines, dosName, *before, none);
  } else {
    assembly.AddLinesOf(lines, dosName);
  }
  assembly.Finish();
}

}  // namespace tresk::report_command
