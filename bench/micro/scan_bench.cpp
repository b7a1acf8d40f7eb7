// The scan's inner loop: the line reader, the six-keyword line filter and the assembly of call
// records, over text held in memory or in the page cache.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/keyword_set.h"
#include "analysis/node_table.h"
#include "platform/line_map.h"
#include "platform/line_reader.h"
#include "samples.h"

namespace {

using tresk::bench::CallLines;
using tresk::bench::DayText;
using tresk::bench::TypicalRecord;

// The lines of one call, each tested as the scan tests it (from the sixth character on).
void BM_IsRetainedLine(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const std::string& line : CallLines()) bytes += line.size() - 5;
  for (auto _ : state) {
    for (const std::string& line : CallLines())
      benchmark::DoNotOptimize(tresk::analysis::IsRetainedLine(std::string_view(line).substr(5)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(CallLines().size()));
}
BENCHMARK(BM_IsRetainedLine);

// All of AddCallRecord's keywords in one pass over a record: as a plain set of eight keys (the
// one-character "@" makes every byte go through the tables), and as AddCallRecord finds them
// ("@" by memchr, the others anchored on their rarest pairs with the vector test).
void BM_KeywordSetRecordKeys(benchmark::State& state) {
  static const tresk::analysis::KeywordSet keys{tresk::analysis::RecordKeys::kWords};
  const std::string& record = TypicalRecord();
  std::size_t positions[8];
  for (auto _ : state) {
    keys.FirstPositions(record, positions);
    benchmark::DoNotOptimize(positions);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_KeywordSetRecordKeys);

void BM_FindRecordKeys(benchmark::State& state) {
  const std::string& record = TypicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(tresk::analysis::FindRecordKeys(record));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_FindRecordKeys);

// Lines split from a day's text in memory and assembled into records (filter included); the
// records are counted, not accumulated.
void BM_AssembleRecords(benchmark::State& state) {
  const std::string text = DayText(static_cast<std::size_t>(state.range(0)));
  std::size_t records = 0;
  tresk::analysis::CallRecordAssembler assembler([&records](std::string_view) { ++records; });
  for (auto _ : state) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
      const char* eol =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const char* next = eol ? eol + 1 : end;
      const char* stop = (eol && eol > at && eol[-1] == '\r') ? eol - 1 : (eol ? eol : end);
      assembler.AddLine(std::string_view(at, static_cast<std::size_t>(stop - at)));
      at = next;
    }
    assembler.Finish();
  }
  benchmark::DoNotOptimize(records);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AssembleRecords)->Arg(8 << 20);

// The map of a block held in the core's caches, by each form the processor has (the argument is
// the form's place in kScanPaths): the map's own cost, apart from the read that brings a block in.
void BM_MapLineWords(benchmark::State& state) {
  const auto path = tresk::platform::kScanPaths[static_cast<std::size_t>(state.range(0))];
  if (path == tresk::platform::ScanPath::kLines || !tresk::platform::UseScanPath(path)) {
    state.SkipWithError("not a map form of this processor");
    return;
  }
  static constexpr std::string_view kKeys[] = {
      "Network Transfer", "Remote",  "Pending",   "Send",
      "Receive",          "Connect", "Answering", "Max Packet: "};
  static constexpr tresk::platform::Openings kOpenings = tresk::platform::MakeOpenings(kKeys);
  std::string text = DayText(64 << 10);
  const std::size_t words = text.size() / 64;
  text.append(128, '\0');
  std::vector<uint64_t> ends(words);
  std::vector<uint64_t> openings(words);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tresk::platform::MapLineWords(text.data(), words, kOpenings, ends.data(), openings.data()));
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(tresk::platform::ScanPathName(path)));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(64 * words));
}
BENCHMARK(BM_MapLineWords)->DenseRange(1, tresk::platform::kScanPaths.size() - 1);

// A temporary file that removes itself.
class TempTextFile {
 public:
  explicit TempTextFile(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tresk-micro.XXXXXX";
    fd_ = mkstemp(name.data());
    if (fd_ < 0) throw std::runtime_error("cannot create a temporary file");
    unlink(name.c_str());
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("cannot write the temporary file");
      done += static_cast<std::size_t>(n);
    }
  }
  ~TempTextFile() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reading a day file from the page cache, line by line.
void BM_LineReader(benchmark::State& state) {
  const std::string text = DayText(static_cast<std::size_t>(state.range(0)));
  const TempTextFile file(text);
  for (auto _ : state) {
    lseek(file.fd(), 0, SEEK_SET);
    tresk::platform::LineReader reader(file.fd());
    std::string_view line;
    std::size_t lines = 0;
    while (reader.Next(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LineReader)->Arg(32 << 20);

// Reader, filter and assembly together: the scan of one day file without the accumulation.
void BM_ReadAndAssemble(benchmark::State& state) {
  const std::string text = DayText(static_cast<std::size_t>(state.range(0)));
  const TempTextFile file(text);
  std::size_t records = 0;
  tresk::analysis::CallRecordAssembler assembler([&records](std::string_view) { ++records; });
  for (auto _ : state) {
    lseek(file.fd(), 0, SEEK_SET);
    tresk::platform::LineReader reader(file.fd());
    std::string_view line;
    while (reader.Next(line)) assembler.AddReaderLine(line);
    assembler.Finish();
  }
  benchmark::DoNotOptimize(records);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadAndAssemble)->Arg(32 << 20);

}  // namespace
