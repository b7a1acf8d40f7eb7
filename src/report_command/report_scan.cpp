#include "report_command/report_scan.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/chunked_scan.h"
#include "base/ordered_pool.h"
#include "platform/read_only_files.h"
#include "report_command/record_reading.h"
#include "report_command/sharded_view_fold.h"

namespace tresk::report_command {

namespace {

// The calls a whole chunk of an ordinary day file holds, at some 400 bytes a call record: what a
// fresh batch has room for, within the plan's limit.
std::size_t OrdinaryCallsOf(const analysis::ChunkPlan& plan) {
  constexpr uint64_t kOrdinaryRecordBytes = 400;
  return static_cast<std::size_t>(
      std::min<uint64_t>(plan.chunkSize / kOrdinaryRecordBytes, plan.maxCalls));
}

// What a reader made of one file: its calls sorted into the fold's shards, or nothing when the
// file is left to the folding thread. A reader holds the calls of a whole file until they are
// handed over, so it takes only files of a few megabytes.
struct FileCalls {
  std::unique_ptr<ShardedViewFold::Batch> batch;
};

FileCalls ReadFile(const SourceFile& file, ShardedViewFold& fold, uint64_t largestWholeFile) {
  FileCalls read;
  if (platform::RegularFileSize(file.path).value_or(0) > largestWholeFile) return read;
  read.batch = fold.NewBatch(file.isLog);
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  ReadRecords(text.lines(), file.dosName, file.before,
              [&](std::string_view record, const analysis::RecordKeys& keys,
                  std::string_view dropped) { read.batch->AddRecord(record, keys, dropped); });
  fold.Help();  // between two files, the reader folds what is ready
  return read;
}

// A file that no reader read, on the folding thread: a planned one read by the window's workers
// (or by this thread when there are none), any other by this thread alone.
void FoldFile(const SourceFile& file, std::optional<std::size_t> planned,
              analysis::WindowScan& window, ShardedViewFold& fold) {
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  if (planned && window.Fold(*planned, text.lines())) return;
  fold.FoldLines(text.lines(), file.dosName, file.before);
}

}  // namespace

unsigned ReadingThreads() {
  // Each reader holds a read block and the calls of a whole file or two until they are handed
  // over, so they are kept to a few; the large files are the workers'.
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
  // The large files are planned before the first is read, so the workers read on from one to
  // the next; a day file read only up to a log's text inside it is read alone.
  std::vector<analysis::PlannedDayFile> planned;
  std::vector<bool> plannedIsLog;
  std::vector<std::optional<std::size_t>> plannedOf(sources.files.size());
  for (std::size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& file = sources.files[i];
    if (file.before) continue;
    const uint64_t length = platform::RegularFileSize(file.path).value_or(0);
    if (length <= plan.largestWholeFile || !analysis::SharedInChunks(length, plan.chunks)) continue;
    plannedOf[i] = planned.size();
    planned.push_back({file.dosName, file.path, length});
    plannedIsLog.push_back(file.isLog);
  }
  // As many batches waiting as the workers read chunks ahead, as the classic run's fold holds
  // (so the thread that hands them over does not wait for a lane that one held-up thread
  // folds, while the workers wait for it), but only when there are large files to share out:
  // a year of small files holds no more than its readers' files.
  const std::size_t ahead = planned.empty() ? 0 : analysis::ChunksReadAhead(plan.chunks);
  const std::size_t window = ahead + plan.readers + 1;
  // A fresh batch has room for a chunk's calls; a whole small file's grow as they come.
  const std::size_t batchCalls = planned.empty() ? 0 : OrdinaryCallsOf(plan.chunks);
  ShardedViewFold fold(options, std::move(plannedIsLog), window, batchCalls);
  ReportHeader header;
  header.host = host;
  header.period = options.period;
  {
    analysis::WindowScan scan(std::move(planned), fold, plan.chunks);
    // Small files are read whole by the readers, a few ahead of the one being folded.
    const unsigned threads = sources.files.size() > 1 ? plan.readers : 0;
    base::OrderedPool<FileCalls> shared(
        sources.files.size(), threads, threads + 1, [&](std::size_t i) {
          return threads > 0 && !plannedOf[i]
                     ? ReadFile(sources.files[i], fold, plan.largestWholeFile)
                     : FileCalls{};
        });
    for (std::size_t i = 0; i < sources.files.size(); ++i) {
      const SourceFile& file = sources.files[i];
      FileCalls calls = shared.Take(i);
      fold.ReadingLog(file.isLog);
      if (calls.batch) {
        fold.HandOver(std::move(calls.batch));
      } else {
        FoldFile(file, plannedOf[i], scan, fold);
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
