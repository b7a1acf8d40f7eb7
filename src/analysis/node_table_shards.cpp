#include "analysis/node_table_shards.h"

#include <algorithm>
#include <bit>
#include <new>
#include <thread>
#include <tuple>
#include <utility>

namespace tresk::analysis {

std::size_t NodeTableShards::ShardOf(double nodeKey) {
  // Node numbers often come in runs: the key's bits are mixed, so neighbours fall apart.
  const uint64_t mixed = std::bit_cast<uint64_t>(nodeKey) * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(mixed >> 60) % kShards;
}

void NodeTableShards::Batch::Sort() {
  std::size_t counts[kShards] = {};
  for (const CallFacts& facts : facts_) ++counts[ShardOf(facts.nodeKey)];
  shardStart_[0] = 0;
  for (std::size_t shard = 0; shard < kShards; ++shard) {
    shardStart_[shard + 1] = shardStart_[shard] + counts[shard];
  }
  std::size_t at[kShards];
  std::copy(shardStart_, shardStart_ + kShards, at);
  // The calls themselves are put shard after shard, so the thread that folds a shard reads them
  // one after the other, and not one cache line from another core's cache for each. They are
  // put into memory the thread keeps, which then keeps what they were in.
  thread_local std::vector<CallFacts> sorted;
  sorted.resize(facts_.size());
  numbers_.resize(facts_.size());
  for (std::size_t i = 0; i < facts_.size(); ++i) {
    const std::size_t to = at[ShardOf(facts_[i].nodeKey)]++;
    sorted[to] = facts_[i];
    numbers_[to] = static_cast<uint32_t>(i);
  }
  facts_.swap(sorted);
}

NodeTableShards::NodeTableShards(int32_t todayDayNumber, std::size_t window)
    : window_(std::max<std::size_t>(window, 1)), slots_(window_) {
  for (Shard& shard : shards_) shard.rows = NodeTableRows(todayDayNumber);
}

NodeTableShards::~NodeTableShards() = default;

void NodeTableShards::Fold(Shard& shard, const CallFacts& facts, uint64_t callNumber) {
  const std::size_t rows = shard.rows.nodeCount();
  AddCallFacts(shard.rows, facts);
  if (shard.rows.nodeCount() != rows) shard.firstCallOf.push_back(callNumber);
}

void NodeTableShards::Drain(std::size_t index) {
  Shard& shard = shards_[index];
  for (;;) {
    // Checked again once the shard is let go: a batch handed over meanwhile, while this thread
    // held the shard, was left to it by the thread that saw it busy.
    if (failed_ || shard.folded.load() >= handed_.load()) return;
    bool idle = false;
    if (!shard.busy.compare_exchange_strong(idle, true)) return;
    try {
      for (uint64_t k = shard.folded.load(); k < handed_.load(); ++k) {
        Slot& slot = slots_[k % window_];
        const Batch& batch = *slot.batch;
        const std::size_t end = batch.shardStart_[index + 1];
        // The rows of the calls a few ahead are fetched while this one is added.
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = batch.shardStart_[index]; i < end; ++i) {
          if (i + kAhead < end) shard.rows.Prefetch(batch.facts_[i + kAhead].nodeKey);
          Fold(shard, batch.facts_[i], slot.firstCall + batch.numbers_[i]);
        }
        if (slot.shardsLeft.fetch_sub(1) == 1) Recycle(std::move(slot.batch));
        shard.folded.store(k + 1);
      }
    } catch (...) {
      // No memory for a row: the shard stops, and the handing thread throws it at Settle.
      std::lock_guard<std::mutex> lock(failureMutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
    }
    shard.busy.store(false);
  }
}

void NodeTableShards::Help() {
  // Threads start at different shards, so they seldom meet at the same one.
  const std::size_t start = std::hash<std::thread::id>{}(std::this_thread::get_id()) % kShards;
  for (std::size_t i = 0; i < kShards; ++i) Drain((start + i) % kShards);
}

uint64_t NodeTableShards::FoldedEverywhere() const {
  uint64_t least = handed_.load();
  for (const Shard& shard : shards_) least = std::min(least, shard.folded.load());
  return least;
}

std::unique_ptr<NodeTableShards::Batch> NodeTableShards::NewBatch() {
  {
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (!spare_.empty()) {
      std::unique_ptr<Batch> batch = std::move(spare_.back());
      spare_.pop_back();
      return batch;
    }
  }
  return std::make_unique<Batch>();
}

void NodeTableShards::Recycle(std::unique_ptr<Batch> batch) {
  batch->facts_.clear();
  batch->numbers_.clear();
  std::lock_guard<std::mutex> lock(spareMutex_);
  spare_.push_back(std::move(batch));
}

void NodeTableShards::HandOver(std::unique_ptr<Batch> batch) {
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
  slot.shardsLeft.store(kShards);
  slot.batch = std::move(batch);
  // Left to the workers, which fold between chunks: the handing thread has the chunks to
  // take in order, and folds only while it would wait.
  handed_.store(k + 1);
}

void NodeTableShards::Settle() {
  while (!failed_ && FoldedEverywhere() < handed_.load()) {
    Help();
    if (FoldedEverywhere() < handed_.load()) std::this_thread::yield();
  }
  if (failed_) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    std::rethrow_exception(failure_);
  }
}

void NodeTableShards::AddDirect(const CallFacts& facts) {
  Fold(shards_[ShardOf(facts.nodeKey)], facts, calls_++);
}

NodeTableRows NodeTableShards::Table() {
  Settle();
  NodeTableRows table(shards_[0].rows.todayDayNumber());
  // (first call, shard, row) of every row, in the order the nodes were first met.
  std::vector<std::tuple<uint64_t, std::size_t, std::size_t>> rows;
  for (std::size_t shard = 0; shard < kShards; ++shard) {
    for (std::size_t row = 1; row <= shards_[shard].rows.nodeCount(); ++row) {
      rows.emplace_back(shards_[shard].firstCallOf[row - 1], shard, row);
    }
  }
  std::sort(rows.begin(), rows.end());
  for (const auto& [firstCall, shard, row] : rows) {
    const NodeStats& stats = shards_[shard].rows[row];
    table[table.AppendRow(stats.nodeKey)] = stats;
  }
  return table;
}

}  // namespace tresk::analysis
