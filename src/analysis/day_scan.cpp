#include "analysis/day_scan.h"

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "analysis/node_table.h"
#include "base/text.h"
#include "platform/dos_files.h"

namespace tresk::analysis {

std::string DayFileName(std::string_view dataDir, std::string_view yy, int16_t day) {
  std::string name = base::TrimPath(dataDir);
  name += "\\netlog";
  name += yy;
  name += '.';
  name += base::ZeroPad(day, 3);
  return name;
}

void FoldDayFile(platform::DosFile& file, NodeTableRows& table) {
  if (!ScanDayFileInChunks(file, table, MachineChunkPlan())) {
    FoldDayFileLines(file.TextInput(), file.name(), table);
  }
}

void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName,
                      NodeTableRows& table) {
  // Each call is folded once the next has been read, its row fetched into the cache meanwhile:
  // the fold is bound by fetching rows that the read block has pushed out, not by adding.
  CallFacts waiting;
  std::size_t waitingRow = 0;  // as the fetch found it: 0 for a node that had none then
  bool isWaiting = false;
  CallRecordAssembler assembler(
      CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
        const CallFacts facts = ReadCallFacts(record, keys);
        const std::size_t row = table.Prefetch(facts.nodeKey);
        if (isWaiting) AddCallFacts(table, waiting, waitingRow);
        waiting = facts;
        waitingRow = row;
        isWaiting = true;
      }));
  assembler.AddLinesOf(reader, dosName);
  assembler.Finish();
  if (isWaiting) AddCallFacts(table, waiting, waitingRow);
}

}  // namespace tresk::analysis
