/*
 * Reads call records into batches on whichever thread has them, then folds each batch into one
 * fold per shard and, unless only nodes are asked for, into a fold for the days. A batch is filled
 * through AddRecord, given over by HandOver on the folding thread, and its lanes are folded by
 * threads that call Help. FoldLines skips the batches, waiting for them to be folded and then
 * adding its calls directly. Finish waits in the same way before joining the folds, so it has to
 * come last.
 */
#include "report_command/sharded_view_fold.h"

#include <array>
#include <span>
#include <utility>

#include "analysis/call_record.h"
#include "report_command/record_reading.h"

namespace tresk::report_command {

namespace {

// Batch::Add for packed calls makes the same conversion to double, so a node's calls reach one
// shard whether they are packed or whole.
std::size_t ShardOf(const CallItem& call) {
  return analysis::ShardedFold::ShardOfNode(static_cast<double>(call.node));
}

// A chunk's records read into a batch on the worker that read them, handed over in file order.
class ChunkCalls : public analysis::ChunkRecords {
 public:
  ChunkCalls(ShardedViewFold& fold, bool fromLog) : fold_(fold), batch_(fold.NewBatch(fromLog)) {}
  void Add(std::string_view record, const analysis::RecordKeys& keys,
           std::string_view dropped) override {
    batch_->AddRecord(record, keys, dropped);
  }
  std::size_t size() const override { return batch_->size(); }
  void Done() override {
    fold_.Help();  // between two chunks, the worker folds what is ready
  }
  // Gives the batch away, so neither Add nor size may be called after it.
  void Fold() override { fold_.HandOver(std::move(batch_)); }

 private:
  ShardedViewFold& fold_;
  std::unique_ptr<ShardedViewFold::Batch> batch_;
};

}  // namespace

// A packed read is added as it stands, and none ends here without touching counts_. Any other
// result means the short way could not settle the record, so ReadRecord reads it again in full and
// counts it in counts_ if it has to be left out.
inline void ShardedViewFold::Batch::AddRead(ViewFold::PackedRead read, const PackedCall& packed,
                                            std::string_view record,
                                            const analysis::RecordKeys& keys,
                                            std::string_view dropped) {
  switch (read) {
    case ViewFold::PackedRead::packed:
      return Add(packed);
    case ViewFold::PackedRead::none:
      return;
    case ViewFold::PackedRead::other:
      break;
  }
  if (std::optional<CallItem> call = reading_->ReadRecord(record, keys, dropped, counts_)) {
    Add(*call, ShardOf(*call));
  }
}

void ShardedViewFold::Batch::AddRecord(std::string_view record, const analysis::RecordKeys& keys,
                                       std::string_view dropped) {
#if TRESK_FIGURES_TOGETHER
  if (together_) return AddRecordTogether(record, keys, dropped);
#endif
  PackedCall packed;
  AddRead(reading_->ReadPacked(record, keys, dropped, lastDate_, packed), packed, record, keys,
          dropped);
}

#if TRESK_FIGURES_TOGETHER
// Compiled for AVX2, so it may run only where the processor has it; AddRecord asks together_
// first.
__attribute__((target("avx2"))) void ShardedViewFold::Batch::AddRecordTogether(
    std::string_view record, const analysis::RecordKeys& keys, std::string_view dropped) {
  PackedCall packed;
  AddRead(reading_->ReadPackedTogether<analysis::CallRecordAssembler::kReadableAfterRecord>(
              record, keys, dropped, lastDate_, packed),
          packed, record, keys, dropped);
}
#endif

void ShardedViewFold::Batch::Add(const CallItem& call, std::size_t shard) {
  Shard& into = shards_[shard];
  PackedCall packed;
  // Once one call of the shard is whole, the later ones stay whole even if they would pack.
  // FoldShard folds all of packed before whole, so a packed call added later would overtake an
  // earlier one.
  if (into.whole.empty() && Pack(call, packed)) {
    into.packed.push_back(packed);
  } else {
    into.whole.push_back(call);
  }
  // One byte a call is enough while kShards is at most 256.
  if (inFileOrder_) shardOf_.push_back(static_cast<uint8_t>(shard));
  ++size_;
}

void ShardedViewFold::Batch::Add(const PackedCall& call) {
  const std::size_t shard = analysis::ShardedFold::ShardOfNode(static_cast<double>(call.node));
  Shard& into = shards_[shard];
  if (into.whole.empty()) {
    into.packed.push_back(call);
  } else {
    // The shard has already gone over to whole calls, so this one is unpacked to keep its place
    // behind them.
    into.whole.push_back(Unpack(call));
  }
  if (inFileOrder_) shardOf_.push_back(static_cast<uint8_t>(shard));
  ++size_;
}

void ShardedViewFold::Batch::FoldShard(std::size_t shard, ViewFold& fold) const {
  const Shard& calls = shards_[shard];
  fold.FoldAll(std::span<const PackedCall>(calls.packed));
  fold.FoldAll(calls.whole);
}

// Replays the calls by walking shardOf_ and taking the next unread call of the shard it names.
// Positions run through packed and on into whole: with 2 packed calls and 1 whole one, position 2
// is whole[2 - 2], the first whole call.
void ShardedViewFold::Batch::FoldInFileOrder(ViewFold& fold) const {
  std::array<std::size_t, analysis::ShardedFold::kShards> next{};
  for (const uint8_t shard : shardOf_) {
    const Shard& calls = shards_[shard];
    const std::size_t at = next[shard]++;
    if (at < calls.packed.size()) {
      fold.Fold(calls.packed[at]);
    } else {
      fold.Fold(calls.whole[at - calls.packed.size()]);
    }
  }
}

// Without a days' lane the shards' folds keep everything and days_ is handed no calls. As fold_ is
// the last member, the folds its lanes write to are built before it and destroyed after it.
ShardedViewFold::ShardedViewFold(const FoldOptions& options, std::vector<bool> plannedIsLog,
                                 std::size_t window, std::size_t batchCalls)
    : daysInOrder_(!options.nodesOnly),
      nodes_(
          analysis::ShardedFold::kShards,
          ViewFold(options, daysInOrder_ ? ViewFold::Keeps::nodes : ViewFold::Keeps::everything)),
      days_(options, ViewFold::Keeps::days),
      plannedIsLog_(std::move(plannedIsLog)),
      batchCalls_(batchCalls),
      fold_(*this, daysInOrder_ ? kDaysLane + 1 : kDaysLane, window) {}

ShardedViewFold::~ShardedViewFold() = default;

// Clearing the vectors keeps their capacity, so a batch used again seldom allocates. fromLog_ is
// left as it was, for NewBatch to set.
void ShardedViewFold::Batch::Clear() {
  for (Shard& shard : shards_) {
    shard.packed.clear();
    shard.whole.clear();
  }
  shardOf_.clear();
  size_ = 0;
  counts_ = {};
}

void ShardedViewFold::Batch::Reserve(std::size_t perShard) {
  for (Shard& shard : shards_) shard.packed.reserve(perShard);
  if (inFileOrder_) shardOf_.reserve(perShard * analysis::ShardedFold::kShards);
}

std::unique_ptr<ShardedViewFold::Batch> ShardedViewFold::NewBatch(bool fromLog) {
  if (std::unique_ptr<analysis::ShardedFold::Batch> spare = fold_.Spare()) {
    // The cast holds because HandOver puts only this class's batches into fold_. A spare already
    // has the right reading_ and inFileOrder_, which are the same for every batch of this fold.
    std::unique_ptr<Batch> batch(static_cast<Batch*>(spare.release()));
    batch->fromLog_ = fromLog;
    return batch;
  }
  auto batch = std::make_unique<Batch>(days_, fromLog, daysInOrder_);
  // A little more than a shard's share, as the calls do not fall evenly.
  constexpr std::size_t kShards = analysis::ShardedFold::kShards;
  // One and a half times an even share: if there were 8 shards, 2000 calls would give 250 + 125 =
  // 375 places in each. With batchCalls_ at 0 nothing is reserved.
  batch->Reserve(batchCalls_ / kShards + batchCalls_ / (2 * kShards));
  return batch;
}

void ShardedViewFold::HandOver(std::unique_ptr<Batch> batch) {
  // The counts are taken before the move, while the batch is still owned here. Only the folding
  // thread adds to counts_, so it needs no lock.
  counts_.undated += batch->counts_.undated;
  counts_.withoutNode += batch->counts_.withoutNode;
  fold_.HandOver(std::move(batch));
}

// Each lane writes to one ViewFold of its own, which lets different lanes of a batch be folded at
// the same time. The log mark is set for each batch, as batches from logs and from day files may
// follow each other in a lane.
void ShardedViewFold::FoldLane(std::size_t lane, const analysis::ShardedFold::Batch& batch,
                               uint64_t) {
  const auto& calls = static_cast<const Batch&>(batch);
  if (lane != kDaysLane) {
    nodes_[lane].ReadingLog(calls.fromLog_);
    return calls.FoldShard(lane, nodes_[lane]);
  }
  days_.ReadingLog(calls.fromLog_);
  calls.FoldInFileOrder(days_);
}

void ShardedViewFold::FoldLines(platform::LineReader& lines, const std::string& dosName,
                                std::optional<uint64_t> before) {
  // After this no batch is waiting, so the folds can be written from this thread and these calls
  // come after all those handed over.
  fold_.Settle();
  days_.ReadingLog(readingLog_);
  for (ViewFold& fold : nodes_) fold.ReadingLog(readingLog_);
  RecordCounts counts;
  ReadRecords(
      lines, dosName, before,
      [&](std::string_view record, const analysis::RecordKeys& keys, std::string_view dropped) {
        // days_ serves as the reader here even when it folds no calls.
        const std::optional<CallItem> call = days_.ReadRecord(record, keys, dropped, counts);
        if (!call) return;
        nodes_[ShardOf(*call)].Fold(*call);
        if (daysInOrder_) days_.Fold(*call);
      });
  days_.AddCounts(counts);
}

ReportResults ShardedViewFold::Finish(ReportHeader header) {
  fold_.Settle();
  days_.AddCounts(counts_);
  // Emptied once added, so that the same counts cannot be added twice.
  counts_ = {};
  std::vector<const ViewFold*> folds;
  for (const ViewFold& fold : nodes_) folds.push_back(&fold);
  folds.push_back(&days_);
  return ViewFold::Finish(std::move(header), folds);
}

std::unique_ptr<analysis::ChunkRecords> ShardedViewFold::NewChunk(std::size_t file) {
  // The index is the file's place among the planned files, so plannedIsLog_ must be in the order
  // of the list given to the WindowScan; at() throws for an index beyond it.
  return std::make_unique<ChunkCalls>(*this, plannedIsLog_.at(file));
}

}  // namespace tresk::report_command
