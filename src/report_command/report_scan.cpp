#include "report_command/report_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "base/ordered_pool.h"
#include "platform/read_only_files.h"

namespace tresk::report_command {

namespace {

// Hands every call record the reader gives to onRecord, with the columns its call-start line
// dropped; with `before`, of the lines that start before that offset only.
template <typename OnRecord>
void ReadRecords(platform::LineReader& lines, const std::string& dosName,
                 std::optional<uint64_t> before, OnRecord onRecord) {
  const analysis::CallRecordAssembler* assembler = nullptr;
  analysis::CallRecordAssembler assembly(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        onRecord(record, keys, assembler->droppedColumns());
      }));
  assembler = &assembly;
  const auto onLine = [&](std::string_view line) { assembly.AddReaderLine(line, lines); };
  if (before) {
    platform::ForEachLineBefore(lines, dosName, *before, onLine);
  } else {
    platform::ForEachLineOf(lines, dosName, onLine);
  }
  assembly.Finish();
}

void FoldLines(platform::LineReader& lines, const std::string& dosName,
               std::optional<uint64_t> before, ViewFold& fold) {
  ReadRecords(lines, dosName, before,
              [&](std::string_view record, const analysis::RecordKeys& keys,
                  std::string_view dropped) { fold.AddRecord(record, keys, dropped); });
}

// The calls of some records as the views take them: read on a reader's thread, folded in file
// order by the thread that folds.
class CallsRead : public analysis::ChunkRecords {
 public:
  CallsRead(const ViewFold& reading, ViewFold* folding) : reading_(&reading), folding_(folding) {}
  void Add(std::string_view record, const analysis::RecordKeys& keys,
           std::string_view dropped) override {
    if (std::optional<CallItem> call = reading_->ReadRecord(record, keys, dropped, counts_)) {
      calls_.push_back(*call);
    }
  }
  std::size_t size() const override { return calls_.size(); }
  void Fold() override { FoldInto(*folding_); }
  void FoldInto(ViewFold& fold) const {
    // What the calls a few ahead touch is fetched while this one is folded; each call's node
    // is looked up once, when it is fetched.
    constexpr std::size_t kAhead = 8;
    std::array<std::size_t, kAhead> places{};
    const std::size_t count = calls_.size();
    auto fetch = [&](std::size_t i) {
      places[i % kAhead] = fold.PlaceOf(calls_[i].node);
      fold.Prefetch(calls_[i], places[i % kAhead]);
    };
    for (std::size_t i = 0; i < std::min(kAhead, count); ++i) fetch(i);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t place = places[i % kAhead];
      if (i + kAhead < count) fetch(i + kAhead);
      fold.Fold(calls_[i], place);
    }
    fold.AddCounts(counts_);
  }

 private:
  const ViewFold* reading_;
  ViewFold* folding_;  // none for a whole file, which FoldInto folds
  std::vector<CallItem> calls_;
  RecordCounts counts_;
};

// A large file opened by the folding thread and shared out in chunks.
class LargeFileScan : public analysis::ChunkedScan {
 public:
  LargeFileScan(const SourceFile& file, uint64_t length, ViewFold& fold)
      : file_(file), text_(file.path, file.dosName), length_(length), fold_(fold) {}
  const std::string& dosName() const override { return file_.dosName; }
  uint64_t length() const override { return length_; }
  platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const override {
    return platform::TextFileLines(file_.path, offset, blockSize);
  }
  platform::LineReader& OwnLines() override { return text_.lines(); }
  std::unique_ptr<analysis::ChunkRecords> NewChunk() const override {
    return std::make_unique<CallsRead>(fold_, &fold_);
  }
  void FoldRest(platform::LineReader& lines) override {
    FoldLines(lines, file_.dosName, std::nullopt, fold_);
  }

 private:
  const SourceFile& file_;
  platform::ReadOnlyTextFile text_;
  const uint64_t length_;
  ViewFold& fold_;
};

// One file, on the folding thread: a large one shared out in chunks, any other read alone.
void FoldFile(const SourceFile& file, ViewFold& fold, const ScanPlan& plan) {
  // A day file read only up to a log's text inside it is read alone.
  const uint64_t length = platform::RegularFileSize(file.path).value_or(0);
  if (length > plan.largestWholeFile && !file.before) {
    LargeFileScan scan(file, length, fold);
    if (!analysis::ScanInChunks(scan, plan.chunks)) {
      FoldLines(scan.OwnLines(), file.dosName, std::nullopt, fold);
    }
    return;
  }
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  FoldLines(text.lines(), file.dosName, file.before, fold);
}

// What a reader made of one file: its calls, or nothing when the file is left to the folding
// thread. A reader holds the calls of a whole file until they are folded, so it takes only
// files of a few megabytes.
struct FileCalls {
  std::optional<CallsRead> calls;
};

FileCalls ReadFile(const SourceFile& file, const ViewFold& fold, uint64_t largestWholeFile) {
  FileCalls read;
  if (platform::RegularFileSize(file.path).value_or(0) > largestWholeFile) return read;
  read.calls.emplace(fold, nullptr);
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  ReadRecords(text.lines(), file.dosName, file.before,
              [&](std::string_view record, const analysis::RecordKeys& keys,
                  std::string_view dropped) { read.calls->Add(record, keys, dropped); });
  return read;
}

}  // namespace

unsigned ReadingThreads() {
  // Each reader holds a read block and the calls of a file or two; beyond four of them the one
  // thread that folds is the bound, and more would only hold more memory.
  constexpr unsigned kMostReaders = 4;
  return std::min(analysis::MachineChunkPlan().workers, kMostReaders);
}

ScanPlan MachineScanPlan(unsigned readers) {
  ScanPlan plan;
  plan.readers = readers;
  if (readers > 0) plan.chunks = analysis::MachineChunkPlan();
  return plan;
}

ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options, const ScanPlan& plan) {
  ViewFold fold(options);
  ReportHeader header;
  header.host = host;
  header.period = options.period;
  {
    // Small files are read whole by the readers, a few ahead of the one being folded.
    const unsigned threads = sources.files.size() > 1 ? plan.readers : 0;
    base::OrderedPool<FileCalls> shared(
        sources.files.size(), threads, threads + 1, [&](std::size_t i) {
          return threads > 0 ? ReadFile(sources.files[i], fold, plan.largestWholeFile)
                             : FileCalls{};
        });
    for (std::size_t i = 0; i < sources.files.size(); ++i) {
      const SourceFile& file = sources.files[i];
      FileCalls calls = shared.Take(i);
      fold.ReadingLog(file.isLog);
      if (calls.calls) {
        calls.calls->FoldInto(fold);
      } else {
        FoldFile(file, fold, plan);
      }
      header.files.push_back(file.dosName);
    }
  }

  ReportResults results = fold.Finish(std::move(header));
  NoteDayFiles(results, sources);
  return results;
}

void NoteDayFiles(ReportResults& results, const HostSources& sources) {
  for (DayRow& day : results.days) {
    day.hasDayFile = sources.HasDayFile(day.date);
    if (day.hasDayFile) continue;
    if (day.figures.calls == 0) {
      results.header.daysWithoutFile.push_back(day.date);
    } else if (!day.readFromDayFile) {
      results.header.daysOnlyInLogs.push_back(day.date);
    }
  }
}

}  // namespace tresk::report_command
