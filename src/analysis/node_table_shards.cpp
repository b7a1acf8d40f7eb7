#include "analysis/node_table_shards.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "analysis/call_record.h"
#include "platform/line_reader.h"

namespace tresk::analysis {

namespace {

// The calls of a chunk of the window, put into the node table's shards on the worker that
// read them and folded there by whichever thread is free.
class ShardedChunkFacts : public ChunkRecords {
 public:
  explicit ShardedChunkFacts(NodeTableShards& shards)
      : shards_(shards), batch_(shards.NewBatch()) {}
  void Add(std::string_view record, const RecordKeys& keys, std::string_view) override {
    batch_->Add(ReadCallFacts(record, keys));
  }
  std::size_t size() const override { return batch_->size(); }
  void Done() override {
    shards_.Help();  // between two chunks, the worker folds what is ready
  }
  void Fold() override { shards_.HandOver(std::move(batch_)); }

 private:
  NodeTableShards& shards_;
  std::unique_ptr<NodeTableShards::Batch> batch_;
};

}  // namespace

NodeTableShards::NodeTableShards(int32_t todayDayNumber, std::size_t window, std::size_t batchCalls)
    : batchCalls_(batchCalls), fold_(*this, kShards, window) {
  for (Shard& shard : shards_) shard.rows = NodeTableRows(todayDayNumber);
}

NodeTableShards::~NodeTableShards() = default;

void NodeTableShards::Fold(Shard& shard, const CallFacts& facts, uint64_t callNumber) {
  const std::size_t rows = shard.rows.nodeCount();
  AddCallFacts(shard.rows, facts);
  if (shard.rows.nodeCount() != rows) shard.firstCallOf.push_back(callNumber);
}

void NodeTableShards::FoldLane(std::size_t lane, const ShardedFold::Batch& batch,
                               uint64_t firstCall) {
  const auto& calls = static_cast<const Batch&>(batch);
  const std::span<const CallFacts> facts = calls.CallsOf(lane);
  const std::span<const uint32_t> numbers = calls.NumbersOf(lane);
  Shard& shard = shards_[lane];
  // The rows of the calls a few ahead are fetched while this one is added.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (i + kAhead < facts.size()) shard.rows.Prefetch(facts[i + kAhead].nodeKey);
    Fold(shard, facts[i], firstCall + numbers[i]);
  }
}

std::unique_ptr<NodeTableShards::Batch> NodeTableShards::NewBatch() {
  if (std::unique_ptr<ShardedFold::Batch> spare = fold_.Spare()) {
    return std::unique_ptr<Batch>(static_cast<Batch*>(spare.release()));
  }
  auto batch = std::make_unique<Batch>();
  // A little more than a shard's share, as the calls do not fall evenly.
  batch->Reserve(batchCalls_ / kShards + batchCalls_ / (2 * kShards));
  return batch;
}

void NodeTableShards::AddDirect(const CallFacts& facts) {
  Fold(shards_[ShardedFold::ShardOfNode(facts.nodeKey)], facts, fold_.NumberDirect());
}

std::unique_ptr<ChunkRecords> NodeTableShards::NewChunk(std::size_t) {
  return std::make_unique<ShardedChunkFacts>(*this);
}

void NodeTableShards::FoldLines(platform::LineReader& lines, const std::string& dosName) {
  Settle();
  CallRecordAssembler assembler(
      CallRecordAssembler::KeyedReceiver([&](std::string_view record, const RecordKeys& keys) {
        AddDirect(ReadCallFacts(record, keys));
      }));
  assembler.AddLinesOf(lines, dosName);
  assembler.Finish();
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
