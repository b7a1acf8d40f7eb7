/*
 * Feeds the source files one after another into a single ViewFold, so all of them add to the same
 * results. Each file gets its own assembler, so no record runs on from one file into the next.
 */
#include "report_mode/report_scan.h"

#include "analysis/call_record.h"
#include "platform/read_only_files.h"

namespace tresk::report_mode {

ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options) {
  ViewFold fold(options);
  ReportHeader header;
  header.host = host;
  header.period = options.period;
  for (const SourceFile& file : sources.files) {
    platform::ReadOnlyTextFile text(file.path, file.dosName);
    // The receiver needs the assembler it is itself passed to, so it captures this pointer by
    // reference; it must be set before the first line is fed.
    const CallRecordAssembler* assembler = nullptr;
    CallRecordAssembler assembly(
        CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
          fold.AddRecord(record, keys, assembler->droppedColumns());
        }));
    assembler = &assembly;
    platform::ForEachLineOf(text.lines(), file.dosName,
                            [&](std::string_view line) { assembly.AddReaderLine(line); });
    assembly.Finish();
    header.files.push_back(file.dosName);
  }

  ReportResults results = fold.Finish(std::move(header));
  for (DayRow& day : results.days) {
    day.hasDayFile = sources.HasDayFile(day.date);
    if (!day.hasDayFile) results.header.daysWithoutFile.push_back(day.date);
  }
  return results;
}

}  // namespace tresk::report_mode
