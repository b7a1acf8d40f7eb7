#include "analysis/sharded_fold.h"

#include <bit>
#include <functional>
#include <thread>
#include <utility>

namespace tresk::analysis {

std::size_t ShardedFold::ShardOfNode(double nodeKey) {
  // Node numbers often come in runs: the key's bits are mixed, so neighbours fall apart.
  const uint64_t mixed = std::bit_cast<uint64_t>(nodeKey) * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(mixed >> 60) % kShards;
}

ShardedFold::ShardedFold(Lanes& lanes, std::size_t laneCount, std::size_t window)
    : target_(lanes),
      window_(std::max<std::size_t>(window, 1)),
      slots_(window_),
      lanes_(laneCount) {}

ShardedFold::~ShardedFold() = default;

void ShardedFold::Drain(std::size_t index) {
  Lane& lane = lanes_[index];
  for (;;) {
    // Checked again once the lane is let go: a batch handed over meanwhile, while this thread
    // held the lane, was left to it by the thread that saw it busy.
    if (failed_ || lane.folded.load() >= handed_.load()) return;
    bool idle = false;
    if (!lane.busy.compare_exchange_strong(idle, true)) return;
    try {
      for (uint64_t k = lane.folded.load(); k < handed_.load(); ++k) {
        Slot& slot = slots_[k % window_];
        target_.FoldLane(index, *slot.batch, slot.firstCall);
        if (slot.lanesLeft.fetch_sub(1) == 1) Recycle(std::move(slot.batch));
        lane.folded.store(k + 1);
      }
    } catch (...) {
      // No memory for a row: the lane stops, and the handing thread throws it at Settle.
      std::lock_guard<std::mutex> lock(failureMutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
    }
    lane.busy.store(false);
  }
}

void ShardedFold::Help() {
  // Threads start at different lanes, so they seldom meet at the same one.
  const std::size_t count = lanes_.size();
  const std::size_t start = std::hash<std::thread::id>{}(std::this_thread::get_id()) % count;
  for (std::size_t i = 0; i < count; ++i) Drain((start + i) % count);
}

uint64_t ShardedFold::FoldedEverywhere() const {
  uint64_t least = handed_.load();
  for (const Lane& lane : lanes_) least = std::min(least, lane.folded.load());
  return least;
}

std::unique_ptr<ShardedFold::Batch> ShardedFold::Spare() {
  std::lock_guard<std::mutex> lock(spareMutex_);
  if (spare_.empty()) return nullptr;
  std::unique_ptr<Batch> batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void ShardedFold::Recycle(std::unique_ptr<Batch> batch) {
  batch->Clear();
  std::lock_guard<std::mutex> lock(spareMutex_);
  spare_.push_back(std::move(batch));
}

void ShardedFold::HandOver(std::unique_ptr<Batch> batch) {
  if (batch->size() == 0) return Recycle(std::move(batch));
  const uint64_t k = handed_.load();
  while (!failed_ && k - FoldedEverywhere() >= window_) {
    Help();
    std::this_thread::yield();
  }
  if (failed_) return;  // Settle throws it
  Slot& slot = slots_[k % window_];
  slot.firstCall = calls_;
  calls_ += batch->size();
  slot.lanesLeft.store(lanes_.size());
  slot.batch = std::move(batch);
  // Left to the workers, which fold between chunks: the handing thread has the chunks to
  // take in order, and folds only while it would wait.
  handed_.store(k + 1);
}

void ShardedFold::Settle() {
  while (!failed_ && FoldedEverywhere() < handed_.load()) {
    Help();
    if (FoldedEverywhere() < handed_.load()) std::this_thread::yield();
  }
  if (failed_) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    std::rethrow_exception(failure_);
  }
}

}  // namespace tresk::analysis
