// A day file of arbitrary bytes, read as the scan reads it: through the file layer's text input,
// assembled into call records and folded into a node table. Also read with the block line reader
// at a tiny block size, which must give the same lines as the file layer and as a plain split.

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/chunked_scan.h"
#include "analysis/node_table.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/line_reader.h"
#include "reference_scan.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

// Lines as DOS text input splits them: CR LF, lone LF or lone CR end a line; Ctrl-Z ends the
// text; a last line without a line end still counts.
std::vector<std::string> PlainLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes since the last line end
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<std::string> ReaderLines(const std::string& path, std::size_t blockSize) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) tresk::fuzz::Fail("the day file opens", path);
  platform::LineReader reader(fd, blockSize);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  FUZZ_CHECK(reader.AtEnd(), "AtEnd after the last line");
  ::close(fd);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static tresk::fuzz::ScratchDir scratch;
  static platform::FixedClock clock("03-20-1993", 43200.0);
  platform::UseClock(&clock);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = (scratch / "NETLOG93.078").string();
  tresk::fuzz::WriteBytes(path, bytes);

  const std::vector<std::string> expected = PlainLines(bytes);
  const std::size_t blockSize = 1 + (size > 0 ? data[0] % 7 : 0);
  FUZZ_CHECK(ReaderLines(path, blockSize) == expected, "small blocks split lines as DOS does");

  // The scan's own road: text input on file number 2, record assembly, AddCallRecord.
  platform::DosFileSystem files;
  platform::DosFile file = files.Open(path, platform::OpenWay{platform::OpenMode::Input}, 2);
  analysis::NodeTableRows table;
  std::size_t records = 0;
  std::vector<std::string> layerLines;
  analysis::CallRecordAssembler assembler([&](std::string_view record) {
    FUZZ_CHECK(record.find('@') != std::string_view::npos, Shown(record));
    ++records;
    tresk::testing::AddCallRecord(table, record);
  });
  while (!file.AtEnd()) {
    const std::string_view line = file.ReadLine();
    layerLines.emplace_back(line);
    assembler.AddLine(line);
  }
  assembler.Finish();
  file.Close();
  FUZZ_CHECK(layerLines == expected, "the file layer splits lines as DOS does");
  FUZZ_CHECK(assembler.record().empty(), "Finish leaves the assembler empty");

  // The scan's keyed assembly, reading the file as the scan does: the same records, with the
  // keyword positions a search of each whole record finds.
  file = files.Open(path, platform::OpenWay{platform::OpenMode::Input}, 2);
  std::size_t keyedRecords = 0;
  analysis::CallRecordAssembler keyed(analysis::CallRecordAssembler::KeyedReceiver(
      [&](std::string_view record, const analysis::RecordKeys& keys) {
        ++keyedRecords;
        FUZZ_CHECK(keys.position == analysis::FindRecordKeys(record).position, Shown(record));
      }));
  file.ForEachLine([&](std::string_view line) { keyed.AddReaderLine(line); });
  keyed.Finish();
  FUZZ_CHECK(keyedRecords == records, "the keyed assembly hands over as many records");

  // The file shared out among workers in chunks of a few bytes: the same table, row by row.
  if (size >= 4) {
    const analysis::ChunkPlan plan{
        1 + static_cast<uint64_t>(data[1] % 61), 1 + data[2] % 3u,
        1 + static_cast<std::size_t>(data[3] % 9),
        data[2] & 0x80 ? std::size_t{8} + data[1] % 64 : std::size_t{1} << 20,
        data[3] & 0x80 ? std::size_t{16} + data[2] % 500 : std::size_t{2} << 20};
    analysis::NodeTableRows chunked;
    if (analysis::ScanDayFileInChunks(file, chunked, plan)) {
      FUZZ_CHECK(chunked.nodeCount() == table.nodeCount(), "chunked scan: as many rows");
      for (std::size_t row = 1; row <= table.nodeCount(); ++row) {
        const analysis::NodeStats& a = table[row];
        const analysis::NodeStats& b = chunked[row];
        const bool same =
            std::bit_cast<uint64_t>(a.nodeKey) == std::bit_cast<uint64_t>(b.nodeKey) &&
            a.daysCovered == b.daysCovered && a.lastCall == b.lastCall &&
            std::bit_cast<uint64_t>(a.kbSent) == std::bit_cast<uint64_t>(b.kbSent) &&
            std::bit_cast<uint64_t>(a.kbReceived) == std::bit_cast<uint64_t>(b.kbReceived) &&
            a.connectSeconds == b.connectSeconds && a.calls == b.calls &&
            a.failures == b.failures && a.outboundSeconds == b.outboundSeconds &&
            a.maxPacket == b.maxPacket;
        FUZZ_CHECK(same, "chunked scan: row " + std::to_string(row) + " differs");
      }
    }
  }

  // Every call lands in exactly one row; rows are unique by node key.
  int64_t calls = 0;
  std::set<uint64_t> keys;
  const analysis::NodeStats& zero = table[0];
  FUZZ_CHECK(zero.calls == 0 && zero.failures == 0 && zero.nodeKey == 0.0, "row 0 stays zero");
  for (std::size_t row = 1; row <= table.nodeCount(); ++row) {
    const analysis::NodeStats& stats = table[row];
    const std::string where = "row " + std::to_string(row);
    FUZZ_CHECK(stats.calls >= 1, where);
    FUZZ_CHECK(stats.failures >= 0 && stats.failures <= stats.calls, where);
    FUZZ_CHECK(!std::isnan(stats.nodeKey), where);
    FUZZ_CHECK(!(stats.nodeKey == 0.0 && std::signbit(stats.nodeKey)), where + ": -0 key");
    FUZZ_CHECK(!std::isfinite(stats.nodeKey) || stats.nodeKey == std::nearbyint(stats.nodeKey),
               where + ": key is whole");
    const bool within16 = stats.nodeKey >= -32768.0 && stats.nodeKey <= 32767.0;
    FUZZ_CHECK(stats.node == (within16 ? static_cast<int16_t>(stats.nodeKey) : 0), where);
    FUZZ_CHECK(keys.insert(std::bit_cast<uint64_t>(stats.nodeKey)).second, where + ": key twice");
    FUZZ_CHECK(table.RowOf(stats.nodeKey) == row, where);
    FUZZ_CHECK(stats.lastCall.size() <= 10, where);
    calls += stats.calls;
  }
  FUZZ_CHECK(calls == static_cast<int64_t>(records), "calls add up to the records handed over");
  return 0;
}
