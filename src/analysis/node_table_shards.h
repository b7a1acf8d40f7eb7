#pragma once
// The node table folded by several threads at once. The nodes fall into shards by their key, and
// each shard is folded by one thread at a time, its calls in the order in which they were handed
// over: so every node's calls are added in file order, its kilobytes summed as one reader sums
// them. The rows go into one table at the end, in the order in which their nodes were first met.
//
// One thread hands the calls over, chunk after chunk (HandOver); any thread may fold what is
// ready (Help): the workers between chunks, the handing thread while it waits. Nothing sleeps:
// a shard that another thread folds is left to it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/node_table.h"

namespace tresk::analysis {

class NodeTableShards {
 public:
  static constexpr std::size_t kShards = 16;

  // The calls of one chunk, in file order, sorted into shards by the thread that read them.
  class Batch {
   public:
    void Add(const CallFacts& facts) { facts_.push_back(facts); }
    std::size_t size() const { return facts_.size(); }
    // Sorts the calls into shards; once, when the last call is added. The thread keeps the
    // memory it sorts through for its next batch.
    void Sort();

   private:
    friend class NodeTableShards;
    std::vector<CallFacts> facts_;              // in file order, then (Sort) shard after shard
    std::vector<uint32_t> numbers_;             // once sorted: each call's number in file order
    std::size_t shardStart_[kShards + 1] = {};  // once sorted: where each shard's calls begin
  };

  // A table counted to this day (as NodeTableRows), with at most `window` batches handed over
  // and not yet folded.
  NodeTableShards(int32_t todayDayNumber, std::size_t window);
  ~NodeTableShards();
  NodeTableShards(const NodeTableShards&) = delete;
  NodeTableShards& operator=(const NodeTableShards&) = delete;

  // An empty batch, for any thread: one folded before, its memory kept, where there is one.
  // So the threads neither allocate nor free a chunk's calls (they would take turns at the
  // allocator's locks, a batch being freed by another thread than the one that filled it).
  std::unique_ptr<Batch> NewBatch();
  // Hands a sorted batch over to be folded after every one before it; while the window is full
  // the caller folds. On the handing thread only.
  void HandOver(std::unique_ptr<Batch> batch);
  // Folds what is ready in the shards no other thread is folding; for any thread.
  void Help();
  // Folds until every batch handed over is in the table; then throws what a fold threw
  // (std::bad_alloc). On the handing thread.
  void Settle();
  // One call folded at once, after the batches handed over before it (Settle first). On the
  // handing thread.
  void AddDirect(const CallFacts& facts);
  // The table of every call handed over or added, its rows in the order their nodes were first
  // met. On the handing thread, once.
  NodeTableRows Table();

 private:
  struct Slot {
    std::unique_ptr<Batch> batch;
    uint64_t firstCall = 0;  // the number of the batch's first call among all calls
    std::atomic<std::size_t> shardsLeft{0};
  };
  // A cache line or more each, so threads at different shards do not share one.
  struct alignas(64) Shard {
    std::atomic<bool> busy{false};
    std::atomic<uint64_t> folded{0};  // batches folded into this shard
    NodeTableRows rows;
    std::vector<uint64_t> firstCallOf;  // by row: the number of the node's first call
  };

  static std::size_t ShardOf(double nodeKey);
  void Fold(Shard& shard, const CallFacts& facts, uint64_t callNumber);
  // Folds the shard's ready batches if no other thread is at it; false when it was busy.
  void Drain(std::size_t shard);
  uint64_t FoldedEverywhere() const;
  void Recycle(std::unique_ptr<Batch> batch);

  const std::size_t window_;
  std::vector<Slot> slots_;  // batch k in slot k % window_
  Shard shards_[kShards];
  std::atomic<uint64_t> handed_{0};  // batches handed over
  uint64_t calls_ = 0;               // calls handed over or added
  std::mutex spareMutex_;
  std::vector<std::unique_ptr<Batch>> spare_;  // folded batches, emptied, for NewBatch
  std::atomic<bool> failed_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

}  // namespace tresk::analysis
