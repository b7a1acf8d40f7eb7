#pragma once
// Where a log's text stands in a day file. A day file is a copy of a log, or of several logs of
// the same first day joined one after another (each from a line start, cut at its end-of-text
// mark), taken when the classic run last archived them; a log may have grown since. So a log's
// calls are in a day file when the day file holds the log's text, from its first byte, at the
// start of a line: wholly, or up to the day file's end (the log grew after it was copied). The
// report mode reads each call once by it, and the archive keeps what no log holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tresk::analysis {

// A stretch of a file's bytes, [begin, end).
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// A file as the host names it (for messages) and where it is on this machine.
struct NamedFile {
  std::filesystem::path path;
  std::string_view dosName;
};

struct LogPlacement {
  ByteRange inDayFile;  // the day file's bytes that are the log's
  bool whole = false;   // all of the log's text; otherwise the day file ends inside the log
};

// The first place, from the offset `earliest` of the day file on, where it holds the log's text;
// nothing when it holds none of it (an empty log included). Text ends at the first end-of-text
// mark.
std::optional<LogPlacement> FindLogInDayFile(const NamedFile& dayFile, const NamedFile& log,
                                             uint64_t earliest = 0);

// The stretches of the day file's text that hold a call-start line and that none of the logs
// (in the order they were joined, the oldest first) holds: calls of a log that is gone, in their
// order; empty when the logs hold all its calls. Each log is looked for behind the one before,
// so two logs alike are two places.
std::vector<ByteRange> CallsNoLogHolds(const NamedFile& dayFile,
                                       const std::vector<NamedFile>& logs);

}  // namespace tresk::analysis
