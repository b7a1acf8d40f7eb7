#pragma once
// One day file read by several threads at once. The file is cut into chunks; a worker takes a
// chunk, assembles the call records whose first line starts in it (reading on past the chunk's
// end to finish the last one) and reads them into CallFacts. The calling thread folds the
// chunks' facts into the table in file order, so the table is exactly the one a single reader
// of the file builds.
//
// Memory is bounded by the plan, whatever the file: each worker holds one read block (with its
// map of line ends, 1/8 of its size), at most one line of maxLine bytes carried over the end of a
// block, and one record of at most maxRecord + maxLine bytes; and at most workers + 1 chunks'
// facts wait to be folded, at most maxCalls each (CallFacts are 56 bytes). A worker that would
// need more leaves the rest of the file to one reader, which holds one block and the longest
// record. With the machine's plan that is about 4.3 MiB per worker and 3.5 MiB per chunk in the
// worst case, a few hundred KiB per worker on ordinary day files.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/node_table.h"
#include "platform/dos_files.h"

namespace tresk::analysis {

struct ChunkPlan {
  uint64_t chunkSize = 2 << 20;       // bytes of the file per chunk
  unsigned workers = 0;               // threads that read chunks
  std::size_t lineBlock = 256 << 10;  // each worker's read block
  // A line or record longer than these is not read by a worker: from the first record it would
  // hold on, one reader takes the file over, so the workers never hold many long ones at once.
  std::size_t maxLine = 1 << 20;
  std::size_t maxRecord = 2 << 20;
  // Calls of one chunk: more means records of a few bytes each, no ordinary day file's.
  std::size_t maxCalls = 1 << 16;
  // Towards the end of a file the chunks get smaller, down to this, so the workers finish it
  // at about the same time instead of waiting for the one that took the last whole chunk.
  uint64_t smallestChunk = 256 << 10;
};

// The plan for this process: one worker for each core it may run on, none on a single core.
ChunkPlan MachineChunkPlan();
ChunkPlan ChunkPlanFor(unsigned cores);

// Scans the open day file into table, as FoldDayFileLines would, and gives true; gives false,
// having done nothing, when the file is too small to share out or the plan has no workers. The
// workers read through the open file (DosFile::LinesFrom). A failure to read the file is a
// RunError naming it.
bool ScanDayFileInChunks(const platform::DosFile& file, NodeTableRows& table,
                         const ChunkPlan& plan);

}  // namespace tresk::analysis
