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

// A batch of calls of one kind, put into its shard as each is added by the thread that read
// them: the calls of a shard lie one after the other, so the thread that folds the shard reads
// them so, and not one cache line from another core's cache for each, and no pass over the
// batch sorts them. With keepOrder, InFileOrder gives them in file order still.
template <class Call>
class ShardedCalls : public ShardedFold::Batch {
 public:
  explicit ShardedCalls(bool keepOrder = false) : keepOrder_(keepOrder) {}

  // The next call in file order, of shard `shard` (below kShards).
  void Add(const Call& call, std::size_t shard) {
    Shard& into = shards_[shard];
    if (keepOrder_)
      placeOf_.push_back(
          Place{static_cast<uint32_t>(shard), static_cast<uint32_t>(into.calls.size())});
    into.calls.push_back(call);
    into.numbers.push_back(static_cast<uint32_t>(size_++));
  }
  std::size_t size() const override { return size_; }
  // Room for this many calls in each shard, so that filling a fresh batch seldom grows one: every
  // growth is an allocation and a free, which the threads take turns at.
  void Reserve(std::size_t perShard) {
    for (Shard& shard : shards_) {
      shard.calls.reserve(perShard);
      shard.numbers.reserve(perShard);
    }
  }
  void Clear() override {
    for (Shard& shard : shards_) {
      shard.calls.clear();
      shard.numbers.clear();
    }
    placeOf_.clear();
    size_ = 0;
  }

  // The calls of one shard in file order, and the number of each in the batch.
  std::span<const Call> CallsOf(std::size_t shard) const { return shards_[shard].calls; }
  std::span<const uint32_t> NumbersOf(std::size_t shard) const { return shards_[shard].numbers; }
  // With keepOrder: call i of the batch in file order.
  const Call& InFileOrder(std::size_t i) const {
    const Place place = placeOf_[i];
    return shards_[place.shard].calls[place.index];
  }

 private:
  struct Shard {
    std::vector<Call> calls;        // in file order
    std::vector<uint32_t> numbers;  // each call's number in the batch, in file order
  };
  struct Place {
    uint32_t shard;
    uint32_t index;
  };
  Shard shards_[ShardedFold::kShards];
  std::vector<Place> placeOf_;  // with keepOrder: where call i went
  std::size_t size_ = 0;
  bool keepOrder_;
};

}  // namespace tresk::analysis
