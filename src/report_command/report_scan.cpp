#include "report_command/report_scan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "platform/read_only_files.h"

namespace tresk::report_command {

namespace {

// A reader holds the calls of a whole file until they are folded: larger files are read by the
// folding thread itself, so what is held stays a few megabytes.
constexpr uint64_t kLargestSharedFile = 8 << 20;

// Hands every call record of a file to onRecord, with the columns its call-start line dropped.
template <typename OnRecord>
void ReadRecords(const SourceFile& file, OnRecord onRecord) {
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  const analysis::CallRecordAssembler* assembler = nullptr;
  analysis::CallRecordAssembler assembly(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        onRecord(record, keys, assembler->droppedColumns());
      }));
  assembler = &assembly;
  const auto onLine = [&](std::string_view line) { assembly.AddReaderLine(line); };
  if (file.before) {
    platform::ForEachLineBefore(text.lines(), file.dosName, *file.before, onLine);
  } else {
    platform::ForEachLineOf(text.lines(), file.dosName, onLine);
  }
  assembly.Finish();
}

void FoldFile(const SourceFile& file, ViewFold& fold) {
  ReadRecords(file, [&](std::string_view record, const analysis::RecordKeys& keys,
                        std::string_view dropped) { fold.AddRecord(record, keys, dropped); });
}

// What a reader made of one file.
struct FileCalls {
  bool ready = false;
  bool byFolder = false;  // too large to hold: the folding thread reads it
  std::vector<CallItem> calls;
  RecordCounts counts;
  std::exception_ptr error;
};

// Reader threads that take the files in turn, a few ahead of the one being folded; stopped and
// joined on leaving.
class FileReaders {
 public:
  FileReaders(const std::vector<SourceFile>& files, const ViewFold& fold, unsigned readers)
      : files_(files), fold_(fold), results_(files.size()), window_(readers + 1) {
    try {
      for (unsigned i = 0; i < readers; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~FileReaders() { Stop(); }
  FileReaders(const FileReaders&) = delete;
  FileReaders& operator=(const FileReaders&) = delete;

  FileCalls Take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return results_[index].ready; });
    FileCalls calls = std::move(results_[index]);
    results_[index] = FileCalls{};
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return calls;
  }

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void Work() {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stopping_ || next_ >= results_.size() || next_ < taken_ + window_;
        });
        if (stopping_ || next_ >= results_.size()) return;
        index = next_++;
      }
      FileCalls result;
      const SourceFile& file = files_[index];
      if (platform::RegularFileSize(file.path).value_or(0) > kLargestSharedFile) {
        result.byFolder = true;
      } else {
        try {
          ReadRecords(file, [&](std::string_view record, const analysis::RecordKeys& keys,
                                std::string_view dropped) {
            if (std::optional<CallItem> call =
                    fold_.ReadRecord(record, keys, dropped, result.counts)) {
              result.calls.push_back(*call);
            }
          });
        } catch (...) {
          result.error = std::current_exception();
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        result.ready = true;
        results_[index] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  const std::vector<SourceFile>& files_;
  const ViewFold& fold_;
  std::vector<FileCalls> results_;
  const std::size_t window_;  // files that may be read ahead of the one folded last
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned ReadingThreads() {
  // Each reader holds a read block and the calls of a file or two; beyond four of them the one
  // thread that folds is the bound, and more would only hold more memory.
  constexpr unsigned kMostReaders = 4;
  return std::min(analysis::MachineChunkPlan().workers, kMostReaders);
}

ReportResults ScanHost(const std::string& host, const HostSources& sources,
                       const FoldOptions& options, unsigned readers) {
  ViewFold fold(options);
  ReportHeader header;
  header.host = host;
  header.period = options.period;
  std::optional<FileReaders> shared;
  if (readers > 0 && sources.files.size() > 1) {
    try {
      shared.emplace(sources.files, fold, readers);
    } catch (const std::system_error&) {
      // No threads to be had: the files are read here, one by one.
    }
  }
  for (std::size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& file = sources.files[i];
    fold.ReadingLog(file.isLog);
    if (!shared) {
      FoldFile(file, fold);
    } else {
      FileCalls calls = shared->Take(i);
      if (calls.error) std::rethrow_exception(calls.error);
      if (calls.byFolder) {
        FoldFile(file, fold);
      } else {
        for (const CallItem& call : calls.calls) fold.Fold(call);
        fold.AddCounts(calls.counts);
      }
    }
    header.files.push_back(file.dosName);
  }
  shared.reset();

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
