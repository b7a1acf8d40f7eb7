#include "analysis/chunked_scan.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/day_scan.h"
#include "analysis/node_table_chunks.h"
#include "base/ordered_pool.h"
#include "base/run_error.h"
#include "platform/processor_cores.h"

namespace tresk::analysis {

namespace {

constexpr uint64_t kEndOfFile = std::numeric_limits<uint64_t>::max();

// Chunks a worker is read ahead of the one folded, so a worker held up (by another program on
// its core) keeps the others waiting only once they have read that far; as many may wait in a
// fold shared by node, so the thread that hands them over is not held up by a lane that one
// held-up thread folds, and the workers do not wait for it.
constexpr std::size_t kChunksAheadPerWorker = 4;

// What a worker made of one chunk.
struct ChunkResult {
  std::unique_ptr<ChunkRecords> records;  // of the records that begin in the chunk
  bool endOfText = false;                 // the text ended (Ctrl-Z) where the worker stopped
  // Left to one reader: a line, record or chunk too large for a worker (ChunkPlan), or no
  // descriptor or memory for a worker's reader.
  bool gaveUp = false;
  bool ownsRecords = false;      // a record began in the chunk
  uint64_t resume = kEndOfFile;  // where the next chunk's first record begins, if it owns one
};

// The records that begin in [begin, end) of the file. A chunk after the first starts reading one
// byte early and drops that first, partial line: so a line belongs to the chunk it starts in,
// also when a CR LF pair or the chunk's first byte is a line end. Lines before the first record
// of a later chunk belong to the record before it. The first line at or after `end` that opens
// a record is still given to the assembler, which then hands over the record before it by the
// rules at a new call; the record it opens is the next chunk's.
ChunkResult ReadChunk(const ChunkedScan& scan, uint64_t begin, uint64_t end,
                      const ChunkPlan& plan) {
  ChunkResult result;
  try {
    platform::TextFileLines lines = scan.LinesFrom(begin > 0 ? begin - 1 : 0, plan.lineBlock);
    if (!lines.opened()) {
      result.gaveUp = true;  // no descriptor to be had: one reader goes on with the file's own
      return result;
    }
    result.records = scan.NewChunk();
    ChunkRecords& records = *result.records;
    platform::LineReader& reader = lines.lines();
    reader.LimitLines(plan.maxLine);
    // Its read blocks end where the chunk does: past that, only a record's lines are read.
    if (end != kEndOfFile) reader.EndBlocksAt(end, plan.afterEndBlock);
    const CallRecordAssembler* assembly = nullptr;
    CallRecordAssembler assembler(
        CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
          records.Add(record, keys, assembly->droppedColumns());
        }));
    assembly = &assembler;
    assembler.Watch(reader);
    // The end of the text, or a line too long to read here.
    auto stopped = [&] {
      result.gaveUp = reader.LineTooLong();
      result.endOfText = reader.SawEndOfText();
      return std::move(result);
    };
    std::string_view line;
    try {
      bool seeking = begin > 0;  // no record of this chunk begun yet
      if (seeking && !reader.Next(line)) return stopped();
      for (;;) {
        // Once a record of the chunk has begun, the block's lines that start in the chunk ask for
        // nothing but the limits: taken at once. The others are looked at one by one.
        if (!seeking &&
            !assembler.AddLinesOfBlockBefore(reader, end, plan.maxRecord, plan.maxCalls)) {
          result.gaveUp = true;
          return result;
        }
        const uint64_t start = reader.Position();
        // Lines after the chunk that come before its first record belong to an earlier chunk's.
        if (seeking && start >= end) return result;
        if (!reader.Next(line)) {
          if (!seeking && !reader.LineTooLong()) assembler.Finish();
          return stopped();
        }
        // Whether the line opens a record matters only around the chunk's ends.
        const bool opens = (seeking || start >= end) && OpensCallRecord(line);
        if (start >= end && opens) {
          assembler.AddReaderLine(line, reader);
          result.resume = start;
          return result;
        }
        if (seeking) {
          if (!opens) continue;
          seeking = false;
          result.ownsRecords = true;
        }
        assembler.AddReaderLine(line, reader);
        if (assembler.record().size() > plan.maxRecord || assembler.handedOver() > plan.maxCalls) {
          result.gaveUp = true;
          return result;
        }
      }
    } catch (const base::RunError& failure) {
      throw base::RunError(failure.failure(), scan.dosName());
    }
  } catch (const std::bad_alloc&) {
    // No memory for this worker: the one reader that takes over needs less than all of them.
    ChunkResult left;
    left.gaveUp = true;
    return left;
  }
}

// The rest of the file from `offset` on, where a record begins (or the file does), read by one
// reader: a reader of its own, or, when no descriptor is to be had, the file's own reader moved
// on to the offset.
void FoldRest(ChunkedScan& scan, uint64_t offset) {
  platform::TextFileLines lines = scan.LinesFrom(offset, platform::LineReader::kBlockSize);
  if (lines.opened()) return scan.FoldRest(lines.lines());
  platform::LineReader& own = scan.OwnLines();
  std::string_view line;
  try {
    while (own.Position() < offset && own.Next(line)) {
    }
  } catch (const base::RunError& failure) {
    throw base::RunError(failure.failure(), scan.dosName());
  }
  scan.FoldRest(own);
}

// Where the chunks of a file of `length` bytes begin: whole chunks while there is much left,
// then, in the last file the workers read, a share of what is left for each worker twice over,
// no smaller than the smallest chunk (before a later file the workers go on with that one).
std::vector<uint64_t> ChunkStarts(uint64_t length, const ChunkPlan& plan, bool last) {
  std::vector<uint64_t> starts;
  const uint64_t shares = 2 * std::max<uint64_t>(plan.workers, 1);
  for (uint64_t at = 0; at < length;) {
    starts.push_back(at);
    const uint64_t share =
        last ? std::max(plan.smallestChunk, (length - at) / shares) : ~uint64_t{0};
    at += std::max<uint64_t>(1, std::min(plan.chunkSize, share));
  }
  return starts;
}

// Files shared out in chunks among one set of workers: the chunks of every file in one row, so
// a worker done with the end of one file goes on with the next while the caller still folds
// the first. The caller folds the files one after the other (Fold), each chunk in file order.
class ChunkedFiles {
 public:
  ChunkedFiles(std::vector<ChunkedScan*> scans, const ChunkPlan& plan)
      : scans_(std::move(scans)), plan_(plan) {
    for (std::size_t file = 0; file < scans_.size(); ++file) {
      firstItemOf_.push_back(items_.size());
      const uint64_t length = scans_[file]->length();
      const std::vector<uint64_t> starts = ChunkStarts(length, plan_, file + 1 == scans_.size());
      for (std::size_t chunk = 0; chunk < starts.size(); ++chunk) {
        const uint64_t end = chunk + 1 == starts.size() ? kEndOfFile : starts[chunk + 1];
        items_.push_back(Item{file, starts[chunk], end});
      }
    }
    firstItemOf_.push_back(items_.size());
    Start();
  }

  // Folds file `file` in file order and gives true; gives false, having read nothing of it,
  // when there are no threads to be had. Files before it not yet folded are passed over.
  bool Fold(std::size_t file) {
    PassOver(firstItemOf_[file]);
    if (!pool_) Start();  // a file before was left to one reader, and the workers went
    const std::size_t end = firstItemOf_[file + 1];
    if (pool_->threads() == 0) {
      next_ = end;  // the caller would do the work item by item: one reader is cheaper
      return false;
    }
    ChunkedScan& scan = *scans_[file];
    uint64_t resume = 0;  // where the records not yet folded in begin
    for (std::size_t item = firstItemOf_[file]; item < end; ++item) {
      ChunkResult result = Take(item);
      if (result.gaveUp || !result.records->Foldable()) {
        // One reader takes over from the first record not folded in, once the workers (and
        // their descriptors and memory) are gone; the later files get workers anew.
        pool_.reset();
        next_ = end;
        if (resume != kEndOfFile) FoldRest(scan, resume);
        return true;
      }
      result.records->Fold();
      if (result.endOfText) break;  // nothing after the mark is text
      if (item == firstItemOf_[file] || result.ownsRecords) resume = result.resume;
    }
    PassOver(end);
    return true;
  }

  // Passes over the file and those before it not yet folded.
  void PassOverFile(std::size_t file) { PassOver(firstItemOf_[file + 1]); }

 private:
  // Takes the items before `item` not taken yet, their results and failures dropped: of a
  // file the caller does not fold, or the rest of one after its end of text.
  void PassOver(std::size_t item) {
    if (!pool_) {
      next_ = std::max(next_, item);
      return;
    }
    while (next_ < item) {
      try {
        Take(next_);
      } catch (...) {
        // What a file not folded held is not the run's concern.
      }
    }
  }

  struct Item {
    std::size_t file;
    uint64_t begin;
    uint64_t end;
  };

  // Workers for the items from next_ on.
  void Start() {
    const std::size_t first = next_;
    poolFirst_ = first;
    const std::size_t window = ChunksReadAhead(plan_);
    pool_.emplace(items_.size() - first, plan_.workers, window, [this, first](std::size_t index) {
      const Item& item = items_[first + index];
      ChunkResult result = ReadChunk(*scans_[item.file], item.begin, item.end, plan_);
      if (result.records) result.records->Done();
      return result;
    });
  }

  ChunkResult Take(std::size_t item) {
    next_ = item + 1;
    return pool_->Take(item - poolFirst_);
  }

  const std::vector<ChunkedScan*> scans_;
  const ChunkPlan plan_;
  std::vector<Item> items_;               // every file's chunks, file after file
  std::vector<std::size_t> firstItemOf_;  // by file, and the number of items after the last
  std::optional<base::OrderedPool<ChunkResult>> pool_;
  std::size_t poolFirst_ = 0;  // the item of the pool's first
  std::size_t next_ = 0;       // the next item to take
};

// An open day file scanned into the node table.
class DayFileScan : public ChunkedScan {
 public:
  DayFileScan(platform::DosFile& file, NodeTableRows& table)
      : file_(file),
        table_(table),
        chunks_(table),
        name_(file.name()),
        length_(static_cast<uint64_t>(file.Length())) {}
  const std::string& dosName() const override { return name_; }
  uint64_t length() const override { return length_; }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    return file_.LinesFrom(offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return file_.TextInput(); }
  std::unique_ptr<ChunkRecords> NewChunk() const override { return chunks_.NewChunk(); }
  void FoldRest(platform::LineReader& lines) override { FoldDayFileLines(lines, name_, table_); }

 private:
  platform::DosFile& file_;
  NodeTableRows& table_;
  mutable NodeTableChunks chunks_;  // the workers' chunks, folded into table_
  const std::string name_;          // read once: the workers do not reach into the open table
  const uint64_t length_;
};

// A day file of the window read ahead by its planned path, before the run opens it; the run's
// open file, once there, is what one reader takes over from.
class PlannedDayFileScan : public ChunkedScan {
 public:
  PlannedDayFileScan(PlannedDayFile file, std::size_t index, WindowFold& fold)
      : file_(std::move(file)), index_(index), fold_(fold) {}
  const PlannedDayFile& planned() const { return file_; }
  void Opened(platform::LineReader& own) { own_ = &own; }

  const std::string& dosName() const override { return file_.dosName; }
  uint64_t length() const override { return file_.length; }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    return platform::TextFileLines(file_.path, offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return *own_; }
  std::unique_ptr<ChunkRecords> NewChunk() const override { return fold_.NewChunk(index_); }
  void FoldRest(platform::LineReader& lines) override { fold_.FoldLines(lines, file_.dosName); }

 private:
  const PlannedDayFile file_;
  const std::size_t index_;  // among the planned files
  WindowFold& fold_;
  platform::LineReader* own_ = nullptr;
};

}  // namespace

ChunkPlan MachineChunkPlan() {
  return ChunkPlanFor(platform::UsableCores());
}

ChunkPlan ChunkPlanFor(unsigned cores) {
  ChunkPlan plan;
  // The calling thread only folds what the workers found, and waits for them most of the time.
  plan.workers = cores > 1 ? cores : 0;
  return plan;
}

std::size_t ChunksReadAhead(const ChunkPlan& plan) {
  return kChunksAheadPerWorker * (static_cast<std::size_t>(plan.workers) + 1);
}

bool SharedInChunks(uint64_t length, const ChunkPlan& plan) {
  return plan.workers > 0 && plan.chunkSize > 0 && length >= 2 * plan.chunkSize;
}

bool ScanInChunks(ChunkedScan& scan, const ChunkPlan& plan) {
  if (!SharedInChunks(scan.length(), plan)) return false;
  ChunkedFiles files({&scan}, plan);
  return files.Fold(0);
}

bool ScanDayFileInChunks(platform::DosFile& file, NodeTableRows& table, const ChunkPlan& plan) {
  DayFileScan scan(file, table);
  return ScanInChunks(scan, plan);
}

struct WindowScan::Files {
  Files(std::vector<PlannedDayFile> planned, WindowFold& fold, const ChunkPlan& chunkPlan) {
    for (std::size_t index = 0; index < planned.size(); ++index) {
      scans.push_back(std::make_unique<PlannedDayFileScan>(std::move(planned[index]), index, fold));
    }
    std::vector<ChunkedScan*> shared;
    for (const auto& scan : scans) shared.push_back(scan.get());
    chunks.emplace(std::move(shared), chunkPlan);
  }
  std::vector<std::unique_ptr<PlannedDayFileScan>> scans;
  std::optional<ChunkedFiles> chunks;
};

WindowScan::WindowScan(std::vector<PlannedDayFile> files, WindowFold& fold, const ChunkPlan& plan)
    : files_(std::make_unique<Files>(std::move(files), fold, plan)) {}

WindowScan::~WindowScan() = default;

const PlannedDayFile& WindowScan::planned(std::size_t index) const {
  return files_->scans.at(index)->planned();
}

bool WindowScan::Fold(std::size_t index, platform::LineReader& own) {
  files_->scans.at(index)->Opened(own);
  return files_->chunks->Fold(index);
}

void WindowScan::PassOver(std::size_t index) {
  files_->chunks->PassOverFile(index);
}

struct DayWindowScan::Files {
  Files(std::vector<PlannedDayFile> planned, int32_t todayDayNumber, const ChunkPlan& chunkPlan)
      : table(todayDayNumber), chunks(table) {
    window.emplace(std::move(planned), chunks, chunkPlan);
  }
  NodeTableRows table;
  NodeTableChunks chunks;
  std::optional<WindowScan> window;  // the workers go before the table they fold into
};

DayWindowScan::DayWindowScan(std::vector<PlannedDayFile> files, int32_t todayDayNumber,
                             const ChunkPlan& plan)
    : files_(std::make_unique<Files>(std::move(files), todayDayNumber, plan)) {}

DayWindowScan::~DayWindowScan() = default;

void DayWindowScan::Fold(std::size_t index, platform::DosFile& file) {
  WindowScan& window = *files_->window;
  const PlannedDayFile& planned = window.planned(index);
  const bool asPlanned =
      file.path() == planned.path && static_cast<uint64_t>(file.Length()) == planned.length;
  if (asPlanned) {
    if (window.Fold(index, file.TextInput())) return;
  } else {
    // Not the file read ahead: what was read of that is dropped, and this one read as it is.
    window.PassOver(index);
  }
  FoldOther(file);
}

void DayWindowScan::FoldOther(platform::DosFile& file) {
  files_->chunks.FoldLines(file.TextInput(), file.name());
}

NodeTableRows DayWindowScan::Table() {
  files_->window.reset();  // no worker reads on
  return std::move(files_->table);
}

}  // namespace tresk::analysis
