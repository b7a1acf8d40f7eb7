#include "analysis/node_table_chunks.h"

#include <new>
#include <utility>

#include "analysis/call_facts.h"
#include "analysis/day_scan.h"
#include "analysis/node_index.h"

namespace tresk::analysis {

namespace {

// What a thread sums its chunks' calls in, chunk after chunk: the index of the chunk's nodes
// and their runs, read and written with every call, stay in the cache of the thread's core.
// Only the finished runs are copied out, in one pass, for the thread that folds them.
struct alignas(64) ThreadRuns {
  NodeIndex open;
  NodeRuns runs;
};

ThreadRuns& RunsOfThisThread() {
  thread_local ThreadRuns runs;
  return runs;
}

}  // namespace

// A chunk's calls, summed on the thread that reads them, then its runs as handed over.
class NodeTableChunks::Chunk : public ChunkRecords {
 public:
  Chunk(NodeTableChunks& owner, std::unique_ptr<NodeRuns> handed)
      : owner_(owner), handed_(std::move(handed)), summing_(&RunsOfThisThread()) {}
  ~Chunk() override {
    // Not Done: the thread that read it is unwinding.
    if (summing_ != nullptr) Empty(*summing_);
    handed_->Clear();
    owner_.Recycle(std::move(handed_));
  }
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  void Add(std::string_view record, const RecordKeys& keys, std::string_view) override {
    summing_->runs.Add(ReadCallFacts(record, keys), summing_->open);
  }
  std::size_t size() const override {
    return summing_ != nullptr ? summing_->runs.size() : handed_->size();
  }
  void Done() override {
    summing_->runs.Close(summing_->open);
    try {
      handed_->CopyOf(summing_->runs);
    } catch (const std::bad_alloc&) {
      copyFailed_ = true;  // left to one reader, which needs less
    }
    Empty(*summing_);
    summing_ = nullptr;
  }
  bool Foldable() const override { return !copyFailed_ && handed_->FitTable(owner_.table_); }
  void Fold() override { handed_->FoldInto(owner_.table_); }

 private:
  static void Empty(ThreadRuns& runs) {
    runs.runs.Close(runs.open);
    runs.runs.Clear();
  }

  NodeTableChunks& owner_;
  std::unique_ptr<NodeRuns> handed_;
  ThreadRuns* summing_;  // the reading thread's, until Done
  bool copyFailed_ = false;
};

std::unique_ptr<ChunkRecords> NodeTableChunks::NewChunk() {
  std::unique_ptr<NodeRuns> runs;
  {
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (!spareRuns_.empty()) {
      runs = std::move(spareRuns_.back());
      spareRuns_.pop_back();
    }
  }
  if (!runs) runs = std::make_unique<NodeRuns>();
  return std::make_unique<Chunk>(*this, std::move(runs));
}

// With no memory to keep them, the runs handed back are freed.
void NodeTableChunks::Recycle(std::unique_ptr<NodeRuns> runs) {
  std::lock_guard<std::mutex> lock(spareMutex_);
  try {
    spareRuns_.push_back(std::move(runs));
  } catch (const std::bad_alloc&) {
  }
}

void NodeTableChunks::FoldLines(platform::LineReader& lines, const std::string& dosName) {
  FoldDayFileLines(lines, dosName, table_);
}

}  // namespace tresk::analysis
