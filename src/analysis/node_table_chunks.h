#pragma once
// The node table folded from chunks that workers read (WindowFold): each worker sums its chunk's
// calls by node (NodeRuns) and hands the runs over; the calling thread adds them to the table,
// chunk after chunk in file order, so the table is the one a single reader builds. A chunk whose
// runs would not add exactly to the rows as they stand is left to one reader
// (ChunkRecords::Foldable).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/chunked_scan.h"
#include "analysis/node_runs.h"
#include "analysis/node_table.h"

namespace tresk::analysis {

class NodeTableChunks : public WindowFold {
 public:
  // Folds into `table`, which outlives this.
  explicit NodeTableChunks(NodeTableRows& table) : table_(table) {}
  NodeTableChunks(const NodeTableChunks&) = delete;
  NodeTableChunks& operator=(const NodeTableChunks&) = delete;

  // An empty holder for the calls of a chunk, filled and made Done on the thread that calls
  // this. The runs handed over are in the memory of a chunk folded before where there is one,
  // so the workers seldom take turns at the allocator.
  std::unique_ptr<ChunkRecords> NewChunk();
  std::unique_ptr<ChunkRecords> NewChunk(std::size_t) override { return NewChunk(); }
  // The lines a reader gives, folded into the table at once; on the calling thread.
  void FoldLines(platform::LineReader& lines, const std::string& dosName) override;

 private:
  class Chunk;
  void Recycle(std::unique_ptr<NodeRuns> runs);

  NodeTableRows& table_;
  std::mutex spareMutex_;
  // Emptied, for later chunks: never more than were held at once.
  std::vector<std::unique_ptr<NodeRuns>> spareRuns_;
};

}  // namespace tresk::analysis
