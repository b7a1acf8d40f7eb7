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
#include "base/ordered_pool.h"
#include "base/run_error.h"
#include "platform/processor_cores.h"

namespace tresk::analysis {

namespace {

constexpr uint64_t kEndOfFile = std::numeric_limits<uint64_t>::max();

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
    const CallRecordAssembler* assembly = nullptr;
    CallRecordAssembler assembler(
        CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
          records.Add(record, keys, assembly->droppedColumns());
        }));
    assembly = &assembler;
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
        if (assembler.record().size() > plan.maxRecord || records.size() > plan.maxCalls) {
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
// then a share of what is left for each worker twice over, no smaller than the smallest chunk.
std::vector<uint64_t> ChunkStarts(uint64_t length, const ChunkPlan& plan) {
  std::vector<uint64_t> starts;
  const uint64_t shares = 2 * std::max<uint64_t>(plan.workers, 1);
  for (uint64_t at = 0; at < length;) {
    starts.push_back(at);
    const uint64_t share = std::max(plan.smallestChunk, (length - at) / shares);
    at += std::max<uint64_t>(1, std::min(plan.chunkSize, share));
  }
  return starts;
}

// The calls of a chunk as the node table takes them.
class DayChunkFacts : public ChunkRecords {
 public:
  explicit DayChunkFacts(NodeTableRows& table) : table_(table) {}
  void Add(std::string_view record, const RecordKeys& keys, std::string_view) override {
    facts_.push_back(ReadCallFacts(record, keys));
  }
  std::size_t size() const override { return facts_.size(); }
  void Fold() override {
    // The rows of the calls a few ahead are fetched while this one is added.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < facts_.size(); ++i) {
      if (i + kAhead < facts_.size()) table_.Prefetch(facts_[i + kAhead].nodeKey);
      AddCallFacts(table_, facts_[i]);
    }
  }

 private:
  NodeTableRows& table_;
  std::vector<CallFacts> facts_;
};

// An open day file scanned into the node table.
class DayFileScan : public ChunkedScan {
 public:
  DayFileScan(platform::DosFile& file, NodeTableRows& table)
      : file_(file),
        table_(table),
        name_(file.name()),
        length_(static_cast<uint64_t>(file.Length())) {}
  const std::string& dosName() const override { return name_; }
  uint64_t length() const override { return length_; }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    return file_.LinesFrom(offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return file_.TextInput(); }
  std::unique_ptr<ChunkRecords> NewChunk() const override {
    return std::make_unique<DayChunkFacts>(table_);
  }
  void FoldRest(platform::LineReader& lines) override { FoldDayFileLines(lines, name_, table_); }

 private:
  platform::DosFile& file_;
  NodeTableRows& table_;
  const std::string name_;  // read once: the workers do not reach into the open table
  const uint64_t length_;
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

bool ScanInChunks(ChunkedScan& scan, const ChunkPlan& plan) {
  const uint64_t length = scan.length();
  if (plan.workers == 0 || plan.chunkSize == 0 || length < 2 * plan.chunkSize) return false;
  const std::vector<uint64_t> starts = ChunkStarts(length, plan);
  std::optional<base::OrderedPool<ChunkResult>> workers;
  workers.emplace(starts.size(), plan.workers, static_cast<std::size_t>(plan.workers) + 1,
                  [&](std::size_t index) {
                    const uint64_t end =
                        index + 1 == starts.size() ? kEndOfFile : starts[index + 1];
                    return ReadChunk(scan, starts[index], end, plan);
                  });
  if (workers->threads() == 0) return false;  // no threads to be had: one reader reads it all
  uint64_t resume = 0;                        // where the records not yet folded in begin
  for (std::size_t index = 0; index < starts.size(); ++index) {
    ChunkResult result = workers->Take(index);
    if (result.gaveUp) {
      // One reader takes over from the first record not folded in, once the workers (and
      // their descriptors and memory) are gone.
      workers.reset();
      if (resume != kEndOfFile) FoldRest(scan, resume);
      return true;
    }
    result.records->Fold();
    if (result.endOfText) break;  // nothing after the mark is text
    if (index == 0 || result.ownsRecords) resume = result.resume;
  }
  return true;
}

bool ScanDayFileInChunks(platform::DosFile& file, NodeTableRows& table, const ChunkPlan& plan) {
  DayFileScan scan(file, table);
  return ScanInChunks(scan, plan);
}

}  // namespace tresk::analysis
