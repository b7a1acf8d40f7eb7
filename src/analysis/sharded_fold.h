#pragma once
// Calls folded by several threads at once, each into its lane, in the order they were handed
// over. A call falls into one of kShards lanes by its node (and, for folds that need it, every
// call also into one more lane that takes them all); each lane is folded by one thread at a
// time, batch after batch in the order the batches were handed over: so whatever a lane sums,
// it sums in file order, as one reader sums it. What the lanes hold and how a call is folded
// into one is the target's (ShardedFold::Lanes); the order is kept here, once.
//
// One thread hands the batches over, chunk after chunk (HandOver); any thread may fold what is
// ready (Help): the workers between chunks, the handing thread while it waits. Nothing sleeps:
// a lane that another thread folds is left to it.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tresk::analysis {

class ShardedFold {
 public:
  static constexpr std::size_t kShards = 16;
  // The shard of a node's calls, by its key (NodeStats::nodeKey, or the node number).
  static std::size_t ShardOfNode(double nodeKey);

  // The calls of one chunk, as handed over.
  class Batch {
   public:
    virtual ~Batch() = default;
    virtual std::size_t size() const = 0;
    // Empties the batch, its memory kept for a later chunk's calls.
    virtual void Clear() = 0;
  };

  // What the lanes fold into.
  class Lanes {
   public:
    virtual ~Lanes() = default;
    // The calls of `batch` that fall into `lane`, folded in the batch's order; its first call
    // is number `firstCall` among every call handed over. One thread at a time for each lane.
    virtual void FoldLane(std::size_t lane, const Batch& batch, uint64_t firstCall) = 0;
  };

  // Folds into `lanes` (laneCount of them), with at most `window` batches handed over and not
  // yet folded in every lane.
  ShardedFold(Lanes& lanes, std::size_t laneCount, std::size_t window);
  ~ShardedFold();
  ShardedFold(const ShardedFold&) = delete;
  ShardedFold& operator=(const ShardedFold&) = delete;

  // A batch folded before, emptied, for any thread to fill (none when there is none): so the
  // threads neither allocate nor free a chunk's calls, which they would take turns at the
  // allocator's locks for, a batch being freed by another thread than the one that filled it.
  // Never more are kept than were held at once.
  std::unique_ptr<Batch> Spare();
  // Hands a batch over to be folded after every one before it; while the window is full the
  // caller folds. On the handing thread only.
  void HandOver(std::unique_ptr<Batch> batch);
  // Folds what is ready in the lanes no other thread is folding; for any thread.
  void Help();
  // Folds until every batch handed over is folded; then throws what a fold threw
  // (std::bad_alloc). On the handing thread.
  void Settle();
  // The number of one call folded at once by the handing thread, after Settle: counted among
  // the calls handed over.
  uint64_t NumberDirect() { return calls_++; }

 private:
  struct Slot {
    std::unique_ptr<Batch> batch;
    uint64_t firstCall = 0;  // the number of the batch's first call among all calls
    std::atomic<std::size_t> lanesLeft{0};
  };
  // A cache line or more each, so threads at different lanes do not share one.
  struct alignas(64) Lane {
    std::atomic<bool> busy{false};
    std::atomic<uint64_t> folded{0};  // batches folded into this lane
  };

  // Folds the lane's ready batches if no other thread is at it.
  void Drain(std::size_t lane);
  uint64_t FoldedEverywhere() const;
  void Recycle(std::unique_ptr<Batch> batch);

  Lanes& target_;
  const std::size_t window_;
  std::vector<Slot> slots_;  // batch k in slot k % window_
  std::vector<Lane> lanes_;
  std::atomic<uint64_t> handed_{0};  // batches handed over
  uint64_t calls_ = 0;               // calls handed over or numbered directly
  std::mutex spareMutex_;
  std::vector<std::unique_ptr<Batch>> spare_;  // folded batches, emptied, for Spare
  std::atomic<bool> failed_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

// A batch of calls of one kind, sorted into the shards by the thread that read them.
template <class Call>
class ShardedCalls : public ShardedFold::Batch {
 public:
  void Add(const Call& call) { calls_.push_back(call); }
  std::size_t size() const override { return calls_.size(); }
  void Clear() override {
    calls_.clear();
    numbers_.clear();
    placeOf_.clear();
  }

  // Sorts the calls into shards by shardOf (a shard below kShards for each call); once, when
  // the last call is added. With keepOrder, InFileOrder gives them in file order still. The
  // thread keeps the memory it sorts through for its next batch.
  template <class ShardOf>
  void Sort(ShardOf shardOf, bool keepOrder = false) {
    constexpr std::size_t kShards = ShardedFold::kShards;
    std::size_t counts[kShards] = {};
    for (const Call& call : calls_) ++counts[shardOf(call)];
    shardStart_[0] = 0;
    for (std::size_t shard = 0; shard < kShards; ++shard) {
      shardStart_[shard + 1] = shardStart_[shard] + counts[shard];
    }
    std::size_t at[kShards];
    std::copy(shardStart_, shardStart_ + kShards, at);
    // The calls themselves are put shard after shard, so the thread that folds a shard reads
    // them one after the other, and not one cache line from another core's cache for each.
    // They are put into memory the thread keeps, which then keeps what they were in.
    thread_local std::vector<Call> sorted;
    sorted.resize(calls_.size());
    numbers_.resize(calls_.size());
    if (keepOrder) placeOf_.resize(calls_.size());
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const std::size_t to = at[shardOf(calls_[i])]++;
      sorted[to] = calls_[i];
      numbers_[to] = static_cast<uint32_t>(i);
      if (keepOrder) placeOf_[i] = static_cast<uint32_t>(to);
    }
    calls_.swap(sorted);
  }

  // Once sorted: the calls of one shard in file order, and the number of each in the batch.
  std::span<const Call> CallsOf(std::size_t shard) const {
    return {calls_.data() + shardStart_[shard], shardStart_[shard + 1] - shardStart_[shard]};
  }
  std::span<const uint32_t> NumbersOf(std::size_t shard) const {
    return {numbers_.data() + shardStart_[shard], shardStart_[shard + 1] - shardStart_[shard]};
  }
  // Once sorted with keepOrder: call i of the batch in file order.
  const Call& InFileOrder(std::size_t i) const { return calls_[placeOf_[i]]; }

 private:
  std::vector<Call> calls_;        // in file order, then (Sort) shard after shard
  std::vector<uint32_t> numbers_;  // once sorted: each call's number in file order
  std::vector<uint32_t> placeOf_;  // once sorted with keepOrder: where call i went
  std::size_t shardStart_[ShardedFold::kShards + 1] = {};  // where each shard's calls begin
};

}  // namespace tresk::analysis
