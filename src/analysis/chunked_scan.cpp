#include "analysis/chunked_scan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/day_scan.h"
#include "base/run_error.h"
#include "platform/line_reader.h"
#include "platform/processor_cores.h"

namespace tresk::analysis {

namespace {

constexpr uint64_t kEndOfFile = std::numeric_limits<uint64_t>::max();

// What a worker made of one chunk.
struct ChunkResult {
  bool ready = false;
  std::vector<CallFacts> facts;  // of the records that begin in the chunk, in file order
  bool endOfText = false;        // the text ended (Ctrl-Z) where the worker stopped
  bool gaveUp = false;           // a line, record or chunk too large for a worker (ChunkPlan)
  bool ownsRecords = false;      // a record began in the chunk
  uint64_t resume = kEndOfFile;  // where the next chunk's first record begins, if it owns one
  std::string readFailure;       // the reader's failure, for a RunError naming the file
  std::exception_ptr error;      // any other failure
};

// The records that begin in [begin, end) of the file. A chunk after the first starts reading one
// byte early and drops that first, partial line: so a line belongs to the chunk it starts in,
// also when a CR LF pair or the chunk's first byte is a line end. Lines before the first record
// of a later chunk belong to the record before it. The first line at or after `end` that opens
// a record is still given to the assembler, which then hands over the record before it by the
// rules at a new call; the record it opens is the next chunk's.
void ReadChunk(const platform::DosFile& file, uint64_t begin, uint64_t end, const ChunkPlan& plan,
               ChunkResult& result) {
  platform::TextFileLines lines = file.LinesFrom(begin > 0 ? begin - 1 : 0, plan.lineBlock);
  if (!lines.opened()) {
    result.readFailure = "Device I/O error";
    return;
  }
  platform::LineReader& reader = lines.lines();
  reader.LimitLines(plan.maxLine);
  CallRecordAssembler assembler(
      CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
        result.facts.push_back(ReadCallFacts(record, keys));
      }));
  // The end of the text, or a line too long to read here.
  auto stopped = [&] {
    result.gaveUp = reader.LineTooLong();
    result.endOfText = reader.SawEndOfText();
  };
  std::string_view line;
  try {
    bool seeking = begin > 0;  // no record of this chunk begun yet
    if (seeking && !reader.Next(line)) return stopped();
    for (;;) {
      const uint64_t start = reader.Position();
      // Lines after the chunk that come before its first record belong to an earlier chunk's.
      if (seeking && start >= end) return;
      if (!reader.Next(line)) {
        if (!seeking && !reader.LineTooLong()) assembler.Finish();
        return stopped();
      }
      // Whether the line opens a record matters only around the chunk's ends.
      const bool opens = (seeking || start >= end) && OpensCallRecord(line);
      if (start >= end && opens) {
        assembler.AddReaderLine(line);
        result.resume = start;
        return;
      }
      if (seeking) {
        if (!opens) continue;
        seeking = false;
        result.ownsRecords = true;
      }
      assembler.AddReaderLine(line);
      if (assembler.record().size() > plan.maxRecord || result.facts.size() > plan.maxCalls) {
        result.gaveUp = true;
        return;
      }
    }
  } catch (const base::RunError& failure) {
    result.readFailure = failure.failure();
  }
}

// The rest of the file from `offset` on, where a record begins (or the file does), read by one
// reader.
void ReadRest(const platform::DosFile& file, uint64_t offset, NodeTableRows& table) {
  platform::TextFileLines lines = file.LinesFrom(offset);
  if (!lines.opened()) throw base::RunError("Device I/O error", file.name());
  FoldDayFileLines(lines.lines(), file.name(), table);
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

// The workers of one file and the chunks they share out, stopped and joined on leaving.
class ChunkWorkers {
 public:
  ChunkWorkers(const platform::DosFile& file, uint64_t length, const ChunkPlan& plan)
      : file_(file),
        plan_(plan),
        starts_(ChunkStarts(length, plan)),
        results_(starts_.size()),
        window_(static_cast<std::size_t>(plan.workers) + 1) {
    // No more threads than chunks: a file of a few chunks starts only those.
    const std::size_t workers = std::min<std::size_t>(plan.workers, results_.size());
    try {
      for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();  // a thread could not be started: the ones that were go
      throw;
    }
  }
  ~ChunkWorkers() { Stop(); }
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;

  std::size_t chunks() const { return results_.size(); }

  // Waits for chunk `index` and takes its result; later chunks may then be started.
  ChunkResult Take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return results_[index].ready; });
    ChunkResult result = std::move(results_[index]);
    results_[index] = ChunkResult{};
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return result;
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
      ChunkResult result;
      const uint64_t begin = starts_[index];
      const uint64_t end =
          index + 1 == results_.size() ? std::numeric_limits<uint64_t>::max() : starts_[index + 1];
      try {
        ReadChunk(file_, begin, end, plan_, result);
      } catch (...) {
        result.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        result.ready = true;
        results_[index] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  const platform::DosFile& file_;
  const ChunkPlan plan_;
  const std::vector<uint64_t> starts_;  // where each chunk begins
  std::vector<ChunkResult> results_;
  const std::size_t window_;  // chunks that may be read ahead of the one taken last
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next chunk a worker takes
  std::size_t taken_ = 0;  // chunks taken so far
  bool stopping_ = false;
  std::vector<std::thread> threads_;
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

bool ScanDayFileInChunks(const platform::DosFile& file, NodeTableRows& table,
                         const ChunkPlan& plan) {
  const auto length = static_cast<uint64_t>(file.Length());
  if (plan.workers == 0 || plan.chunkSize == 0 || length < 2 * plan.chunkSize) return false;
  std::optional<ChunkWorkers> workers;
  try {
    workers.emplace(file, length, plan);
  } catch (const std::system_error&) {
    return false;  // no threads to be had: the file is read by one reader
  }
  uint64_t resume = 0;  // where the records not yet folded in begin
  for (std::size_t index = 0; index < workers->chunks(); ++index) {
    ChunkResult result = workers->Take(index);
    if (result.gaveUp) {
      // One reader takes over from the first record not folded in.
      workers.reset();
      if (resume != kEndOfFile) ReadRest(file, resume, table);
      return true;
    }
    for (const CallFacts& facts : result.facts) AddCallFacts(table, facts);
    if (result.error) std::rethrow_exception(result.error);
    if (!result.readFailure.empty()) throw base::RunError(result.readFailure, file.name());
    if (result.endOfText) break;  // nothing after the mark is text
    if (index == 0 || result.ownsRecords) resume = result.resume;
  }
  return true;
}

}  // namespace tresk::analysis
