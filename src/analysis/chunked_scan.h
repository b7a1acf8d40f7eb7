#pragma once
// One day file read by several threads at once. The file is cut into chunks; a worker takes a
// chunk, assembles the call records whose first line starts in it (reading on past the chunk's
// end to finish the last one) and reads them into CallFacts. The calling thread folds the
// chunks' facts into the table in file order, so the table is exactly the one a single reader
// of the file builds. Memory: per worker one read block and a record of bounded length, and the
// facts of a few chunks.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/node_table.h"
#include "platform/dos_files.h"

namespace tresk {

struct ChunkPlan {
  uint64_t chunkSize = 2 << 20;       // bytes of the file per chunk
  unsigned workers = 0;               // threads that read chunks
  std::size_t lineBlock = 256 << 10;  // each worker's read block
  // A line or record longer than these is not read by a worker: from the first record it would
  // hold on, one reader takes the file over, so the workers never hold many long ones at once.
  std::size_t maxLine = 1 << 20;
  std::size_t maxRecord = 2 << 20;
};

// The plan for this machine: a few workers when it has cores to spare, else none.
ChunkPlan MachineChunkPlan();

// Scans the open day file into table, as FoldDayFileLines would, and gives true; gives false,
// having done nothing, when the file is too small to share out or the plan has no workers. The
// workers read through the open file (DosFile::LinesFrom). A failure to read the file is a
// RunError naming it.
bool ScanDayFileInChunks(const platform::DosFile& file, NodeTableRows& table,
                         const ChunkPlan& plan);

}  // namespace tresk
