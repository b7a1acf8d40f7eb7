#include "analysis/log_placement.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "analysis/call_keywords.h"
#include "base/text.h"
#include "platform/read_only_files.h"

namespace tresk::analysis {

namespace {

constexpr std::size_t kBlock = 1 << 16;
// Enough of a log's beginning to tell it from another's: its first lines.
constexpr std::size_t kOpening = 256;

// A file's text as far as its first end-of-text mark.
class Text {
 public:
  explicit Text(const NamedFile& file) : file_(file.path, file.dosName) {}
  // Up to count bytes of text from offset; fewer only where the text ends.
  std::size_t Read(char* into, std::size_t count, uint64_t offset) {
    if (end_ && offset >= *end_) return 0;
    std::size_t got = file_.ReadAt(into, count, offset);
    if (const char* mark = static_cast<const char*>(std::memchr(into, base::kEndOfText, got))) {
      got = static_cast<std::size_t>(mark - into);
      end_ = offset + got;
    } else if (got < count) {
      end_ = offset + got;
    }
    return got;
  }
  // Where the text ends, read to its end.
  uint64_t Size() {
    auto block = std::make_unique<char[]>(kBlock);
    uint64_t at = end_.value_or(0);
    while (!end_) at += Read(block.get(), kBlock, at);
    return *end_;
  }

 private:
  platform::ReadOnlyFile file_;
  std::optional<uint64_t> end_;
};

// How the day file's text from `at` agrees with the log's text from its start.
std::optional<LogPlacement> PlacementAt(Text& day, Text& log, uint64_t at) {
  auto dayBlock = std::make_unique<char[]>(kBlock);
  auto logBlock = std::make_unique<char[]>(kBlock);
  uint64_t done = 0;
  for (;;) {
    const std::size_t fromLog = log.Read(logBlock.get(), kBlock, done);
    const std::size_t fromDay = day.Read(dayBlock.get(), fromLog, at + done);
    if (std::memcmp(dayBlock.get(), logBlock.get(), fromDay) != 0) return std::nullopt;
    done += fromDay;
    if (fromLog < kBlock && fromDay == fromLog) {
      if (done == 0) return std::nullopt;  // nothing of the log at all
      return LogPlacement{{at, at + done}, true};
    }
    if (fromDay < fromLog) return LogPlacement{{at, at + done}, false};
  }
}

// Lines end at CR LF, a lone LF or a lone CR, as the line reader takes them.
bool StartsLine(char before, char first) {
  return before == '\n' || (before == '\r' && first != '\n');
}

}  // namespace

std::optional<LogPlacement> FindLogInDayFile(const NamedFile& dayFile, const NamedFile& log,
                                             uint64_t earliest) {
  Text day(dayFile);
  Text logText(log);
  std::string opening(kOpening, '\0');
  opening.resize(logText.Read(opening.data(), kOpening, 0));
  if (opening.empty()) return std::nullopt;
  const std::boyer_moore_horspool_searcher searcher(opening.begin(), opening.end());

  // The day file's text a block at a time, with the byte before each block and enough of the
  // block before to find an opening that runs over their border.
  const std::size_t keep = opening.size();
  std::string window(keep + 1 + kBlock, '\0');
  // From the byte before `earliest`, which tells whether `earliest` starts a line.
  const uint64_t start = earliest > 0 ? earliest - 1 : 0;
  std::size_t held = 0;       // bytes of window in use
  uint64_t heldFrom = start;  // the day file's offset of window[0]
  uint64_t next = start;      // the day file's offset of the next byte to read
  for (;;) {
    const std::size_t got = day.Read(window.data() + held, kBlock, next);
    if (got == 0) {
      // The text may end inside the opening: a log that grew after a short start was copied.
      for (std::size_t index = held > keep ? held - keep + 1 : 0; index < held; ++index) {
        const uint64_t at = heldFrom + index;
        const bool lineStart = at == 0 || (index > 0 && StartsLine(window[index - 1], opening[0]));
        if (lineStart && at >= earliest &&
            window.compare(index, held - index, opening, 0, held - index) == 0) {
          return PlacementAt(day, logText, at);
        }
      }
      return std::nullopt;
    }
    const std::size_t firstNew = held;
    held += got;
    next += got;
    auto from = window.begin();
    const auto end = window.begin() + static_cast<std::ptrdiff_t>(held);
    for (;;) {
      const auto found = std::search(from, end, searcher);
      if (found == end) break;
      const auto index = static_cast<std::size_t>(found - window.begin());
      // A match wholly in the bytes kept from before was tried with that block.
      const bool tried = index + opening.size() <= firstNew;
      const uint64_t at = heldFrom + index;
      const bool lineStart = at == 0 || (index > 0 && StartsLine(window[index - 1], opening[0]));
      if (!tried && lineStart && at >= earliest) {
        if (std::optional<LogPlacement> placement = PlacementAt(day, logText, at)) {
          return placement;
        }
      }
      from = found + 1;
    }
    // Keep the last bytes (and the one before them) for the next block.
    const std::size_t kept = std::min(held, keep);
    std::memmove(window.data(), window.data() + (held - kept), kept);
    heldFrom += held - kept;
    held = kept;
  }
}

std::vector<ByteRange> CallsNoLogHolds(const NamedFile& dayFile,
                                       const std::vector<NamedFile>& logs) {
  std::vector<ByteRange> held;
  uint64_t after = 0;  // where the log before ends
  for (const NamedFile& log : logs) {
    std::optional<LogPlacement> placement = FindLogInDayFile(dayFile, log, after);
    if (!placement && after > 0) placement = FindLogInDayFile(dayFile, log);
    if (placement) {
      held.push_back(placement->inDayFile);
      after = std::max(after, placement->inDayFile.end);
    }
  }
  std::sort(held.begin(), held.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> gaps;
  uint64_t at = 0;
  for (const ByteRange& range : held) {
    if (range.begin > at) gaps.push_back({at, range.begin});
    at = std::max(at, range.end);
  }
  // Where the logs hold the day file to its last byte, its text is not read once more.
  if (at < platform::RegularFileSize(dayFile.path).value_or(0)) {
    const uint64_t size = Text(dayFile).Size();
    if (at < size) gaps.push_back({at, size});
  }

  std::vector<ByteRange> calls;
  for (const ByteRange& gap : gaps) {
    platform::ReadOnlyTextFile text(dayFile.path, dayFile.dosName, gap.begin);
    bool holdsCall = false;
    platform::ForEachLineBefore(text.lines(), dayFile.dosName, gap.end, [&](std::string_view line) {
      holdsCall = holdsCall || MarksCallStart(RecordText(line));
    });
    if (holdsCall) calls.push_back(gap);
  }
  return calls;
}

}  // namespace tresk::analysis
