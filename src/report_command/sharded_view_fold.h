#pragma once
// The views' fold shared out among threads by node, as the classic run's node table is
// (analysis::ShardedFold): a node's calls go into one of the shards' folds, each folded by one
// thread at a time in file order, and every call into the days' fold in file order too, unless
// the days only count their calls (the nodes view), which the shards' folds then do; so the
// results are those of one ViewFold folding every call in turn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/chunked_scan.h"
#include "analysis/sharded_fold.h"
#include "report_command/call_item.h"
#include "report_command/view_fold.h"

namespace tresk::report_command {

class ShardedViewFold : public analysis::WindowFold, private analysis::ShardedFold::Lanes {
 public:
  // The calls of some records as the views take them, read on any thread, put into shards
  // there, and folded after the batches handed over before them; kept in file order too when
  // the days' lane folds them. A shard's calls are packed (PackedCall) while they pack, and
  // from the first that does not on kept whole, so they stay in file order.
  class Batch : public analysis::ShardedFold::Batch {
   public:
    Batch(const ViewFold& reading, bool fromLog, bool inFileOrder)
        : reading_(&reading),
          fromLog_(fromLog),
          inFileOrder_(inFileOrder),
          together_(analysis::CurrentFigurePath() == analysis::FigurePath::kTogether) {}
    void AddRecord(std::string_view record, const analysis::RecordKeys& keys,
                   std::string_view dropped);
    std::size_t size() const override { return size_; }
    void Clear() override;
    // Room for this many packed calls in each shard, so that filling a fresh batch seldom grows
    // one: every growth is an allocation and a free, which the threads take turns at.
    void Reserve(std::size_t perShard);

   private:
    friend class ShardedViewFold;
    struct Shard {
      std::vector<PackedCall> packed;  // the first calls
      std::vector<CallItem> whole;     // from the first that does not pack on
    };
#if TRESK_FIGURES_TOGETHER
    // AddRecord with the figures read together, for the processor that has AVX2.
    void AddRecordTogether(std::string_view record, const analysis::RecordKeys& keys,
                           std::string_view dropped);
#endif
    // A record as ReadPacked (or ReadPackedTogether) read it into `packed`.
    void AddRead(ViewFold::PackedRead read, const PackedCall& packed, std::string_view record,
                 const analysis::RecordKeys& keys, std::string_view dropped);
    void Add(const CallItem& call, std::size_t shard);
    void Add(const PackedCall& call);
    // The calls of a shard folded into `fold` in file order.
    void FoldShard(std::size_t shard, ViewFold& fold) const;
    // Every call folded into `fold` in file order (inFileOrder).
    void FoldInFileOrder(ViewFold& fold) const;

    const ViewFold* reading_;
    bool fromLog_;
    bool inFileOrder_;
    [[maybe_unused]] bool together_;  // the figures read together (analysis::CurrentFigurePath)
    std::size_t size_ = 0;
    Shard shards_[analysis::ShardedFold::kShards];
    std::vector<uint8_t> shardOf_;  // with inFileOrder: the shard of each call in turn
    RecordCounts counts_;
    LastCallDate lastDate_;  // of the records this batch read last, for ReadPacked
  };

  // A fold of `options`, with at most `window` batches handed over and not yet folded, and
  // about `batchCalls` calls in a batch; the planned files of a WindowScan into it are logs
  // where plannedIsLog says so.
  ShardedViewFold(const FoldOptions& options, std::vector<bool> plannedIsLog, std::size_t window,
                  std::size_t batchCalls);
  ~ShardedViewFold() override;
  ShardedViewFold(const ShardedViewFold&) = delete;
  ShardedViewFold& operator=(const ShardedViewFold&) = delete;

  // An empty batch of calls of a log (or of a day file), one folded before where there is one;
  // for any thread.
  std::unique_ptr<Batch> NewBatch(bool fromLog);
  // Hands a batch over, after every one before it; on the folding thread.
  void HandOver(std::unique_ptr<Batch> batch);
  // Folds what is ready; for any thread.
  void Help() {
    fold_.Help();
  }
  // Whether the calls folded at once (FoldLines) from now on come from a log.
  void ReadingLog(bool log) {
    readingLog_ = log;
  }
  // The records of the lines a reader gives (with `before`, of those that start before that
  // offset only), folded at once after every batch handed over.
  void FoldLines(platform::LineReader& lines, const std::string& dosName,
                 std::optional<uint64_t> before);
  // The results of every call handed over or folded; once, at the end.
  ReportResults Finish(ReportHeader header);

  // The chunks of a WindowScan's planned files read into batches and handed over.
  std::unique_ptr<analysis::ChunkRecords> NewChunk(std::size_t file) override;
  void FoldLines(platform::LineReader& lines, const std::string& dosName) override {
    FoldLines(lines, dosName, std::nullopt);
  }

 private:
  static constexpr std::size_t kDaysLane = analysis::ShardedFold::kShards;
  // Whether the days' figures are summed in file order, in a lane of their own.
  const bool daysInOrder_;
  void FoldLane(std::size_t lane, const analysis::ShardedFold::Batch& batch,
                uint64_t firstCall) override;

  std::vector<ViewFold> nodes_;  // by shard
  ViewFold days_;                // the days in order, and the header's counts
  const std::vector<bool> plannedIsLog_;
  const std::size_t batchCalls_;
  bool readingLog_ = false;
  RecordCounts counts_;  // of the batches handed over
  analysis::ShardedFold fold_;
};

}  // namespace tresk::report_command
