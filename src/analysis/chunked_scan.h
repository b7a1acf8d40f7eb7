#pragma once
// One day file read by several threads at once. The file is cut into chunks; a worker takes a
// chunk, assembles the call records whose first line starts in it (reading on past the chunk's
// end to finish the last one) and reads them into what the scan keeps of a call (CallFacts for
// the node table, the views' calls in the report mode). The calling thread folds the chunks'
// calls in file order, so the result is exactly the one a single reader of the file builds.
//
// Memory is bounded by the plan, whatever the file: each worker holds one read block (with its
// map of line ends, 1/8 of its size), at most one line of maxLine bytes carried over the end of a
// block, and one record of at most maxRecord + maxLine bytes; and at most 4 x (workers + 1)
// chunks' calls are read ahead of the one being folded (so a worker held up by another program
// keeps the others waiting only that long), at most maxCalls each, and one more when the record
// that runs on past the chunk's end is handed over as the next one opens. The views' calls are
// 56 bytes; the node table's are summed by node (NodeRuns): at most 92 bytes a call, when every
// call is of a node of its own, and the worker sums them in as much again of its own, and an
// index of 256 KiB. A worker that would need more leaves the rest of the file to one reader,
// which holds one block and the longest record. With the machine's plan that is about 4.3 MiB per
// worker and 5.8 MiB per chunk in the worst case (about 33 MiB per worker in all), some 150 KiB
// per chunk and about 2 MiB per worker on ordinary day files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_keywords.h"
#include "analysis/node_table.h"
#include "platform/dos_files.h"
#include "platform/line_reader.h"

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
  // What a worker reads at a time past its chunk's end: the lines up to the next record.
  std::size_t afterEndBlock = 16 << 10;
};

// The plan for this process: one worker for each core it may run on, none on a single core.
ChunkPlan MachineChunkPlan();
ChunkPlan ChunkPlanFor(unsigned cores);
// How many chunks the plan's workers read ahead of the one folded (4 x (workers + 1)), and so
// how many chunks' calls a fold of the window may hold waiting.
std::size_t ChunksReadAhead(const ChunkPlan& plan);

// What a scan makes of the records of one chunk: filled on the worker thread that read the
// chunk, then folded by the calling thread, chunk after chunk in file order.
class ChunkRecords {
 public:
  virtual ~ChunkRecords() = default;
  // A record as the assembler hands it over, with the columns its call-start line dropped.
  virtual void Add(std::string_view record, const RecordKeys& keys, std::string_view dropped) = 0;
  // Records held (a chunk of more than ChunkPlan::maxCalls is left to one reader).
  virtual std::size_t size() const = 0;
  // On the worker thread, once it adds no more records (also to a chunk left to one reader).
  virtual void Done() {}
  // Whether Fold can take the chunk's records where the results stand now; when it cannot, one
  // reader takes the file over from the chunk's first record. On the calling thread, before Fold.
  virtual bool Foldable() const { return true; }
  // Into the scan's results, on the calling thread.
  virtual void Fold() = 0;
};

// One file shared out in chunks, and what is made of its records.
class ChunkedScan {
 public:
  virtual ~ChunkedScan() = default;
  // The file as its errors name it, and its length.
  virtual const std::string& dosName() const = 0;
  virtual uint64_t length() const = 0;
  // A reader of the file of its own from an offset (not opened() when there is no descriptor
  // to be had); called on the worker threads.
  virtual platform::TextFileLines LinesFrom(uint64_t offset, std::size_t blockSize) const = 0;
  // The file's own reader, at the start of the file: what the rest is read through when no
  // other descriptor can be opened.
  virtual platform::LineReader& OwnLines() = 0;
  // An empty holder for the records of a chunk; called on the worker threads.
  virtual std::unique_ptr<ChunkRecords> NewChunk() const = 0;
  // The lines from a record's start to the end of the file, read by one reader on the calling
  // thread and folded as a single reader of the whole file would.
  virtual void FoldRest(platform::LineReader& lines) = 0;
};

// Scans the file as one reader would and gives true; gives false, having done nothing, when the
// file is too small to share out or the plan has no workers. A chunk that a worker cannot read
// (a line, record or chunk too large, no descriptor or no memory to be had) makes one reader
// take the file over from the first record not yet folded, so the result is the same. A failure
// to read the file is a RunError naming it.
bool ScanInChunks(ChunkedScan& scan, const ChunkPlan& plan);
// Whether ScanInChunks shares out a file of this length.
bool SharedInChunks(uint64_t length, const ChunkPlan& plan);

// ScanInChunks of an open day file into table, as FoldDayFileLines would.
bool ScanDayFileInChunks(platform::DosFile& file, NodeTableRows& table, const ChunkPlan& plan);

// A day file to be shared out, as found before the run opens it: its name as its errors name
// it, where it lies and its length.
struct PlannedDayFile {
  std::string dosName;
  std::filesystem::path path;
  uint64_t length = 0;
};

// What the calls of a window's day files are folded into (the node table, the report
// mode's views), as one set of workers reads the files (WindowScan).
class WindowFold {
 public:
  virtual ~WindowFold() = default;
  // An empty holder for the records of a chunk of planned file `file`; called on the worker
  // threads. Its Done, on the worker, may fold what is ready; its Fold, on the calling thread,
  // chunk after chunk in file order, hands the chunk's calls over.
  virtual std::unique_ptr<ChunkRecords> NewChunk(std::size_t file) = 0;
  // The lines a reader gives, folded at once after every chunk handed over before them; on the
  // calling thread. A failure of the reader is a RunError naming dosName.
  virtual void FoldLines(platform::LineReader& lines, const std::string& dosName) = 0;
};

// The large day files of a window read by one set of workers, chunk after chunk and file after
// file, so that no worker waits at the end of one file while there is another to read, and their
// calls folded into `fold`. The workers start at once and read ahead through descriptors of their
// own, which are not the run's open files; the caller opens each file itself, in its order, and
// folds it (Fold). Memory is that of ScanInChunks over the whole window, whichever files the
// chunks are of, and what the fold holds of the chunks handed over.
class WindowScan {
 public:
  // The fold outlives the scan: the workers fill its chunks until the scan is gone.
  WindowScan(std::vector<PlannedDayFile> files, WindowFold& fold, const ChunkPlan& plan);
  ~WindowScan();
  WindowScan(const WindowScan&) = delete;
  WindowScan& operator=(const WindowScan&) = delete;

  const PlannedDayFile& planned(std::size_t index) const;
  // Folds planned file `index`, whose own reader (at the start of the file) is `own`, and gives
  // true; gives false, having folded nothing of it, when there are no threads to be had (one
  // reader is cheaper then). The planned files before it that were not folded are passed over.
  bool Fold(std::size_t index, platform::LineReader& own);
  // Passes over planned file `index` and those before it not yet folded: what was read ahead of
  // them is dropped.
  void PassOver(std::size_t index);

 private:
  struct Files;
  std::unique_ptr<Files> files_;
};

// The day files of a window folded into one node table, by a WindowScan: each worker sums its
// chunk's calls by node and the calling thread adds the sums to the table in file order
// (NodeTableChunks). Memory is the WindowScan's and the table's. The memory of a chunk's sums is
// kept for a later chunk once they are folded (never more than were held at once).
class DayWindowScan {
 public:
  DayWindowScan(std::vector<PlannedDayFile> files, int32_t todayDayNumber, const ChunkPlan& plan);
  ~DayWindowScan();
  DayWindowScan(const DayWindowScan&) = delete;
  DayWindowScan& operator=(const DayWindowScan&) = delete;

  // Folds planned file `index`, which the caller has opened as `file`, as FoldDayFile would.
  // The planned files before it that were not folded are passed over. When the open file is not
  // the one planned (another path or length), what was read ahead is dropped and the open file
  // read.
  void Fold(std::size_t index, platform::DosFile& file);
  // Folds an open day file that was not planned, by one reader, after the files before it.
  void FoldOther(platform::DosFile& file);
  // The table of every call folded (counted to todayDayNumber); once, at the end.
  NodeTableRows Table();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
};

}  // namespace tresk::analysis
