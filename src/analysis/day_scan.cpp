#include "analysis/day_scan.h"

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "analysis/four_figures.h"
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

namespace {

// The calls of a file folded into a table, each once the next has been read, its row fetched
// into the cache meanwhile: the fold is bound by fetching rows that the read block has pushed
// out, not by adding.
struct FileFold {
  NodeTableRows& table;
  CallFacts waiting;
  std::size_t waitingRow = 0;  // as the fetch found it: 0 for a node that had none then
  bool isWaiting = false;

  // plainNode: PlainFigure of the node number, -1 when it is none.
  [[gnu::always_inline]] void Take(const CallFacts& facts, int64_t plainNode) {
    const std::size_t row = table.PrefetchPlain(plainNode, facts.nodeKey);
    if (isWaiting) AddCallFacts(table, waiting, waitingRow);
    waiting = facts;
    waitingRow = row;
    isWaiting = true;
  }
  void Finish() {
    if (isWaiting) AddCallFacts(table, waiting, waitingRow);
  }
};

// The assembler's handler, for each way of reading the figures: the record's facts read in line.
void FoldOneByOne(void* on, std::string_view record, const RecordKeys& keys) {
  int64_t plainNode;
  const CallFacts facts = ReadCallFacts(record, keys, plainNode);
  static_cast<FileFold*>(on)->Take(facts, plainNode);
}
#if TRESK_FIGURES_TOGETHER
__attribute__((target("avx2"))) void FoldTogether(void* on, std::string_view record,
                                                  const RecordKeys& keys) {
  int64_t plainNode;
  const CallFacts facts =
      ReadCallFactsTogether<CallRecordAssembler::kReadableAfterRecord>(record, keys, plainNode);
  static_cast<FileFold*>(on)->Take(facts, plainNode);
}
#endif

}  // namespace

void FoldDayFileLines(platform::LineReader& reader, std::string_view dosName,
                      NodeTableRows& table) {
  FileFold fold{table, {}};
  CallRecordAssembler::Handler handler{&FoldOneByOne, &fold};
#if TRESK_FIGURES_TOGETHER
  if (CurrentFigurePath() == FigurePath::kTogether) handler.handle = &FoldTogether;
#endif
  CallRecordAssembler assembler(handler);
  assembler.AddLinesOf(reader, dosName);
  assembler.Finish();
  fold.Finish();
}

}  // namespace tresk::analysis
