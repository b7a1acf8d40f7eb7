#pragma once
// The node table folded by several threads at once (ShardedFold): the nodes fall into shards by
// their key, each shard a table of its own, so every node's calls are added in file order, its
// kilobytes summed as one reader sums them. The rows go into one table at the end, in the order
// in which their nodes were first met.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/call_facts.h"
#include "analysis/chunked_scan.h"
#include "analysis/node_table.h"
#include "analysis/sharded_fold.h"

namespace tresk::analysis {

class NodeTableShards : public WindowFold, private ShardedFold::Lanes {
 public:
  static constexpr std::size_t kShards = ShardedFold::kShards;

  // The calls of one chunk, in file order, put into shards by the thread that read them.
  class Batch : public ShardedCalls<CallFacts> {
   public:
    void Add(const CallFacts& facts) {
      ShardedCalls::Add(facts, ShardedFold::ShardOfNode(facts.nodeKey));
    }
  };

  // A table counted to this day (as NodeTableRows), with at most `window` batches handed over
  // and not yet folded, and about `batchCalls` calls in a batch.
  NodeTableShards(int32_t todayDayNumber, std::size_t window, std::size_t batchCalls);
  ~NodeTableShards() override;
  NodeTableShards(const NodeTableShards&) = delete;
  NodeTableShards& operator=(const NodeTableShards&) = delete;

  // An empty batch, for any thread: one folded before, its memory kept, where there is one
  // (ShardedFold::Spare).
  std::unique_ptr<Batch> NewBatch();
  // Hands a batch over to be folded after every one before it; while the window is full
  // the caller folds. On the handing thread only.
  void HandOver(std::unique_ptr<Batch> batch) { fold_.HandOver(std::move(batch)); }
  // Folds what is ready in the shards no other thread is folding; for any thread.
  void Help() { fold_.Help(); }
  // Folds until every batch handed over is in the table; then throws what a fold threw
  // (std::bad_alloc). On the handing thread.
  void Settle() { fold_.Settle(); }
  // One call folded at once, after the batches handed over before it (Settle first). On the
  // handing thread.
  void AddDirect(const CallFacts& facts);
  // The table of every call handed over or added, its rows in the order their nodes were first
  // met. On the handing thread, once.
  NodeTableRows Table();

  // The window's chunks read into batches and handed over, its other files folded at once.
  std::unique_ptr<ChunkRecords> NewChunk(std::size_t file) override;
  void FoldLines(platform::LineReader& lines, const std::string& dosName) override;

 private:
  // A cache line or more each, so threads at different shards do not share one.
  struct alignas(64) Shard {
    NodeTableRows rows;
    std::vector<uint64_t> firstCallOf;  // by row: the number of the node's first call
  };

  void FoldLane(std::size_t lane, const ShardedFold::Batch& batch, uint64_t firstCall) override;
  void Fold(Shard& shard, const CallFacts& facts, uint64_t callNumber);

  Shard shards_[kShards];
  const std::size_t batchCalls_;
  ShardedFold fold_;
};

}  // namespace tresk::analysis
