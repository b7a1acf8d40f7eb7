#include "report_command/call_scan.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/chunked_scan.h"
#include "analysis/logged_calls.h"
#include "analysis/node_table.h"
#include "base/ordered_pool.h"
#include "platform/read_only_files.h"
#include "report_command/period.h"
#include "report_command/report_scan.h"

namespace tresk::report_command {

namespace {

// A node's failed calls end in a few ways; a log whose last lines all differ even with their
// numbers masked would otherwise make a group per call.
constexpr std::size_t kMostGroupsPerNode = 100;
// Of a call's last line, this much is kept for its group.
constexpr std::size_t kMostLastLineBytes = 512;

// The amount after a keyword the record holds, in kilobytes; nothing when it has none. A
// transferred call's amount was read already (`read`, from the same text).
std::optional<double> StatedKb(std::string_view record, const analysis::RecordKeys& keys,
                               analysis::RecordKeys::Key key, const double* read) {
  const std::size_t at = keys.position[key];
  if (at == 0) return std::nullopt;
  if (read) return *read / 1024.0;
  return analysis::LeadingNumber(record.substr(at - 1 + analysis::RecordKeys::kWords[key].size())) /
         1024.0;
}

CallRow RowOf(const CallItem& item, const analysis::LoggedCall& call, std::string_view file) {
  CallRow row;
  row.date = item.date;
  row.minute = MinuteOfDay(call.dropped);
  row.node = item.node;
  row.answered = call.keys->position[analysis::RecordKeys::kAnswering] > 0;
  row.kbSent = StatedKb(call.record, *call.keys, analysis::RecordKeys::kSending,
                        item.transferred ? &item.sending : nullptr);
  row.kbReceived = StatedKb(call.record, *call.keys, analysis::RecordKeys::kReceived,
                            item.transferred ? &item.received : nullptr);
  row.sendOk = item.sendOk;
  row.receiveOk = item.receiveOk;
  row.failed = !item.transferred;
  if (item.hasConnectTime) row.connectSeconds = analysis::RoundedInt64(item.connectSeconds);
  if (item.hasMaxPacket) row.maxPacket = analysis::RoundedInt64(item.maxPacket);
  row.file = file;
  row.line = call.startLine;
  return row;
}

struct NodeGroups {
  std::map<std::string, LastLineGroup> byPattern;
  int64_t notGrouped = 0;
};

void AddToGroups(NodeGroups& groups, std::string_view lastLine, Date date) {
  const std::size_t first = lastLine.find_first_not_of(" \t");
  lastLine.remove_prefix(first == std::string_view::npos ? lastLine.size() : first);
  while (!lastLine.empty() && (lastLine.back() == ' ' || lastLine.back() == '\t')) {
    lastLine.remove_suffix(1);
  }
  std::string pattern = MaskedNumbers(lastLine);
  auto found = groups.byPattern.find(pattern);
  if (found == groups.byPattern.end()) {
    if (groups.byPattern.size() >= kMostGroupsPerNode) {
      ++groups.notGrouped;
      return;
    }
    found = groups.byPattern.emplace(pattern, LastLineGroup{}).first;
    found->second.pattern = std::move(pattern);
  }
  LastLineGroup& group = found->second;
  group.calls += 1;
  // Files are read oldest first: the one read last is the latest.
  if (group.calls == 1 || date >= group.latestDate) {
    group.latest.assign(lastLine);
    group.latestDate = date;
  }
}

// A row of the period as the folding thread takes it, read on the thread that read its file
// (with a failed call's last line, for its group).
struct ReadRow {
  CallRow row;
  std::string lastLine;
};

// Where a row's bytes end among its batch's (CallBatch::bytes), and whether its call failed.
struct RowEnd {
  std::size_t bytesEnd = 0;
  bool failed = false;
};

// Calls read from records, in file order, for the folding thread: those of the period with
// their rows, those of the period before, and the header's records counted in counts as the
// period's reading finds them (the previous period only adds its calls).
struct CallBatch {
  std::vector<CallItem> items;  // of the period, each with its row
  std::vector<ReadRow> rows;    // empty when the rows' bytes are all that is taken of them
  std::vector<RowEnd> ends;     // of each row: where its bytes end, whether it failed
  std::vector<CallItem> previous;
  std::string bytes;  // the rows' bytes, one after the other
  RecordCounts counts;

  std::size_t size() const { return items.size() + previous.size(); }
  void clear() {
    items.clear();
    rows.clear();
    ends.clear();
    previous.clear();
    bytes.clear();
    counts = RecordCounts{};
  }
};

// What the folds read from a call; they are only read (ViewFold::ReadRecord), so any thread
// may read calls while the folding thread folds others.
class CallReading {
 public:
  CallReading(const ViewFold& current, const ViewFold* previous, bool keepLines,
              const CallRowBytes* rowBytes, bool keepsRows)
      : current_(current),
        previous_(previous),
        keepLines_(keepLines),
        rowBytes_(rowBytes),
        keepsRows_(keepsRows),
        groupsFailures_(current.FoldsFailures()) {}

  // One file's calls are read with the file named as this gives it.
  struct File {
    std::string_view name;
    std::string field;  // as rowBytes shows it in each row
  };
  File FileOf(std::string_view name) const {
    return File{name, rowBytes_ ? rowBytes_->FileField(name) : std::string()};
  }

  // The call into the batch when it is of either period (a row's bytes appended to its bytes).
  void Read(const analysis::LoggedCall& call, const File& file, CallBatch& into) const {
    std::optional<CallItem> item =
        current_.ReadRecord(call.record, *call.keys, call.dropped, into.counts);
    if (!item) {
      if (!previous_) return;
      RecordCounts ignored;
      item = previous_->ReadRecord(call.record, *call.keys, call.dropped, ignored);
      if (item) into.previous.push_back(*item);
      return;
    }
    into.items.push_back(*item);
    if (!keepsRows_) {
      // Only the bytes go on: the row is made here and left.
      const CallRow row = RowOf(*item, call, file.name);
      rowBytes_->Append(row, file.field, into.bytes);
      into.ends.push_back(RowEnd{into.bytes.size(), row.failed});
      return;
    }
    ReadRow& read = into.rows.emplace_back();
    read.row = RowOf(*item, call, file.name);
    if (read.row.failed) {
      if (groupsFailures_) {
        read.lastLine.assign(analysis::LastRecordLine(call.record).substr(0, kMostLastLineBytes));
      }
      if (keepLines_) {
        read.row.logLines.assign(call.lines);
        read.row.logLinesCut = call.linesCut;
      }
    }
    if (rowBytes_) rowBytes_->Append(read.row, file.field, into.bytes);
    into.ends.push_back(RowEnd{into.bytes.size(), read.row.failed});
  }
  bool keepLines() const { return keepLines_; }

 private:
  const ViewFold& current_;
  const ViewFold* previous_;
  bool keepLines_;
  const CallRowBytes* rowBytes_;
  bool keepsRows_;  // false: the rows' bytes are all that is taken of them
  // The failed calls' last lines are grouped beside the failures' rows, when there are any.
  bool groupsFailures_;
};

// What a reader made of one file: its calls, and the error that stopped the reading after them;
// not read when the file is left to the folding thread.
struct FileCalls {
  bool read = false;
  CallBatch calls;
  std::exception_ptr error;
};

// The batches the readers fill and the folding thread has folded, kept for the next files: a
// file's calls are read into memory that was read from before, rather than into fresh memory
// that one thread faults in and another gives back.
class SpareBatches {
 public:
  CallBatch Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return CallBatch{};
    CallBatch batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
  }
  void Give(CallBatch&& batch) {
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(batch));
  }

 private:
  std::mutex mutex_;
  std::vector<CallBatch> spare_;
};

void ReadLoggedCalls(const SourceFile& file, analysis::LoggedCallReader& reader) {
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  // A day file that holds a log's text from `before` on is read up to it: the log is read.
  reader.AddLinesOf(text.lines(), file.dosName,
                    file.before.value_or(analysis::CallRecordAssembler::kNoEnd));
  reader.Finish();
}

// Bound: the pool's window of readers + 1 files, each at most largestWholeFile, has its calls
// (the rows, and the failed calls' last and kept lines) held; larger files are read by the
// folding thread, which folds their calls a batch of kFoldingThreadBatch at a time.
constexpr std::size_t kFoldingThreadBatch = 256;

FileCalls ReadFileCalls(const SourceFile& file, const CallReading& reading,
                        uint64_t largestWholeFile, SpareBatches& spares) {
  FileCalls read;
  if (platform::RegularFileSize(file.path).value_or(0) > largestWholeFile) return read;
  read.read = true;
  read.calls = spares.Take();
  try {
    const CallReading::File named = reading.FileOf(file.dosName);
    analysis::LoggedCallReader reader(
        [&](const analysis::LoggedCall& call) { reading.Read(call, named, read.calls); },
        reading.keepLines());
    ReadLoggedCalls(file, reader);
  } catch (...) {
    // The calls read before the error are folded before it is thrown, as one reader would.
    read.error = std::current_exception();
  }
  return read;
}

}  // namespace

unsigned CallReadingThreads() {
  constexpr unsigned kMostReaders = 8;
  return std::min(analysis::MachineChunkPlan().workers, kMostReaders);
}

std::string MaskedNumbers(std::string_view line) {
  std::string masked;
  masked.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (!digit) {
      masked += line[i];
    } else if (i == 0 || !(line[i - 1] >= '0' && line[i - 1] <= '9')) {
      masked += '#';
    }
  }
  return masked;
}

ReportHeader HeaderBeforeScan(const std::string& host, const HostSources& sources,
                              const Period& period) {
  ReportHeader header;
  header.host = host;
  header.period = period;
  for (const SourceFile& file : sources.files) header.files.push_back(file.dosName);
  return header;
}

ReportResults ScanHostCalls(const std::string& host, const HostSources& sources,
                            const CallScanOptions& options, const CallReceiver& onCall) {
  ViewFold current(options.fold);
  std::optional<ViewFold> previous;
  FoldOptions previousOptions = options.fold;
  previousOptions.period = PreviousPeriodOf(options.fold.period);
  previousOptions.daysByNode = false;
  if (options.withPrevious) previous.emplace(previousOptions);

  // A row is made where its file is read, and kept for the folding thread unless its bytes are
  // all that is taken of it.
  const bool keepsRows = !(options.rowBytes && options.rowBytesAlone) || current.FoldsFailures() ||
                         options.latestFailedCalls > 0;
  std::map<int64_t, NodeGroups> groups;
  std::deque<CallRow> latestFailed;
  int64_t failedLeftOut = 0;
  // A batch's calls in file order: each fold takes its own in turn, and the rows follow.
  auto fold = [&](CallBatch& batch) {
    // Emptied however the folding ends, so that no call is folded twice after an error.
    struct Emptied {
      CallBatch& batch;
      ~Emptied() { batch.clear(); }
    } emptied{batch};
    current.FoldAll(batch.items);
    if (previous) previous->FoldAll(batch.previous);
    current.AddCounts(batch.counts);
    const std::string_view bytes = batch.bytes;
    std::size_t from = 0;
    for (std::size_t i = 0; i < batch.ends.size(); ++i) {
      const RowEnd end = batch.ends[i];
      const std::string_view rowBytes = bytes.substr(from, end.bytesEnd - from);
      from = end.bytesEnd;
      if (!keepsRows) {
        CallRow bare;
        bare.failed = end.failed;
        onCall(std::move(bare), rowBytes);
        continue;
      }
      ReadRow& read = batch.rows[i];
      CallRow& row = read.row;
      if (row.failed && current.FoldsFailures()) {
        AddToGroups(groups[row.node], read.lastLine, row.date);
      }
      if (row.failed && options.latestFailedCalls > 0) {
        if (latestFailed.size() == options.latestFailedCalls) {
          latestFailed.pop_front();
          ++failedLeftOut;
        }
        latestFailed.push_back(row);
      }
      onCall(std::move(row), rowBytes);
    }
  };
  const CallReading reading(current, previous ? &*previous : nullptr, options.keepLines,
                            options.rowBytes, keepsRows);
  // A file the folding thread reads itself is folded as it is read, a batch at a time.
  CallReading::File file;
  CallBatch batch;
  analysis::LoggedCallReader reader(
      [&](const analysis::LoggedCall& call) {
        reading.Read(call, file, batch);
        if (batch.size() >= kFoldingThreadBatch) fold(batch);
      },
      options.keepLines);

  {
    // Small files are read by the readers, a few ahead of the one being folded, in file order.
    const unsigned threads = sources.files.size() > 1 ? options.readers : 0;
    const uint64_t largestWholeFile = ScanPlan{}.largestWholeFile;
    SpareBatches spares;
    base::OrderedPool<FileCalls> shared(
        sources.files.size(), threads, threads + 1, [&](std::size_t i) {
          return threads > 0 ? ReadFileCalls(sources.files[i], reading, largestWholeFile, spares)
                             : FileCalls{};
        });
    for (std::size_t i = 0; i < sources.files.size(); ++i) {
      const SourceFile& source = sources.files[i];
      FileCalls read = shared.Take(i);
      current.ReadingLog(source.isLog);
      if (previous) previous->ReadingLog(source.isLog);
      if (!read.read) {
        file = reading.FileOf(source.dosName);
        try {
          ReadLoggedCalls(source, reader);
        } catch (...) {
          fold(batch);  // the calls read before the error, as each call was read
          throw;
        }
        fold(batch);
        continue;
      }
      fold(read.calls);
      spares.Give(std::move(read.calls));
      if (read.error) std::rethrow_exception(read.error);
    }
  }

  ReportResults results = current.Finish(HeaderBeforeScan(host, sources, options.fold.period));
  NoteDayFiles(results, sources);
  for (FailureRow& row : results.failures) {
    const auto found = groups.find(row.node);
    if (found == groups.end()) continue;
    for (auto& [pattern, group] : found->second.byPattern)
      row.lastLines.push_back(std::move(group));
    std::stable_sort(row.lastLines.begin(), row.lastLines.end(),
                     [](const LastLineGroup& a, const LastLineGroup& b) {
                       if (a.calls != b.calls) return a.calls > b.calls;
                       return a.latestDate > b.latestDate;
                     });
    row.lastLinesNotGrouped = found->second.notGrouped;
  }
  results.latestFailedCalls.assign(std::make_move_iterator(latestFailed.begin()),
                                   std::make_move_iterator(latestFailed.end()));
  results.failedCallsLeftOut = failedLeftOut;
  if (previous) {
    ReportResults before = previous->Finish(ReportHeader{});
    results.previous =
        PreviousResults{previousOptions.period, std::move(before.nodes), before.totals};
  }
  current.AddLastCompletedCalls(results.lastCompletedCall);
  if (previous) previous->AddLastCompletedCalls(results.lastCompletedCall);
  return results;
}

}  // namespace tresk::report_command
