#include "report_command/host_sources.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "analysis/call_dates.h"
#include "analysis/call_keywords.h"
#include "analysis/log_files.h"
#include "analysis/log_placement.h"
#include "base/charset.h"
#include "base/run_error.h"
#include "base/text.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "platform/read_only_files.h"
#include "report_command/period.h"

namespace tresk::report_command {

namespace {

using std::chrono::sys_days;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A day file's name, netlog<yy>.<ddd> in lower case, as its date: the year ending in yy nearest
// to today (at most nine years ahead), and the day of that year. Nothing for another name.
std::optional<Date> DateOfDayFile(std::string_view lowerName, Date today) {
  if (lowerName.size() != 12 || lowerName.substr(0, 6) != "netlog" || lowerName[8] != '.') {
    return std::nullopt;
  }
  const std::string_view yy = lowerName.substr(6, 2);
  const std::string_view ddd = lowerName.substr(9, 3);
  if (!AllDigits(yy) || !AllDigits(ddd)) return std::nullopt;
  const int thisYear = static_cast<int>(today.year());
  const int twoDigits = (yy[0] - '0') * 10 + (yy[1] - '0');
  int year = thisYear - thisYear % 100 + twoDigits;
  if (year > thisYear + 9) year -= 100;
  if (year < thisYear - 90) year += 100;
  const int dayOfYear = (ddd[0] - '0') * 100 + (ddd[1] - '0') * 10 + (ddd[2] - '0');
  const sys_days first{std::chrono::year(year) / 1 / 1};
  const Date date{first + std::chrono::days{dayOfYear}};
  // A day beyond the year's end names no date of that year.
  if (date.year() != std::chrono::year(year)) return std::nullopt;
  return date;
}

// The first call-start line (its sixth character "*"), as the archive finds it, and the date of
// the first call-start line that holds a valid one, read as far as that.
struct FileStart {
  std::optional<std::string> callLine;
  std::optional<Date> firstDate;
};

FileStart StartOf(const SourceFile& file) {
  platform::ReadOnlyTextFile text(file.path, file.dosName);
  FileStart start;
  std::string_view line;
  while (!start.firstDate && platform::NextLineOf(text.lines(), file.dosName, line)) {
    const std::string_view record = analysis::RecordText(line);
    if (!start.callLine && analysis::MarksCallStart(record)) start.callLine = std::string(line);
    start.firstDate = analysis::CallStartDate(record);
  }
  return start;
}

// The day file the archive copies a log into; nothing when its first call line names none.
std::optional<std::string> DayFileNameOfLog(std::string_view callLine) {
  try {
    return analysis::DayFileOfCallLine(callLine);
  } catch (const base::RunError&) {
    return std::nullopt;  // a day index beyond any year
  }
}

struct Candidate {
  SourceFile file;
  std::optional<Date> date;       // of the day file its first call names; none sorts last
  std::optional<Date> firstDate;  // of its first valid call, when read
  int order = 0;                  // day files before the logs of the same date; logs oldest first
  bool superseded = false;
};

// Whether a file may hold calls of the period, by the dates of its first and last valid calls.
// Calls stand in date order (a log is written as they happen), so a file whose first valid call
// lies after the period, or whose last lies before it, holds none. The date its name gives is
// that of its first call line, which may not be a valid date: only a file named after the period
// is opened to find its first valid call.
bool Reaches(Candidate& c, const Period& period) {
  if (!c.date) return true;
  if (*c.date > period.to) {
    if (!c.firstDate) c.firstDate = StartOf(c.file).firstDate;
    if (!c.firstDate || *c.firstDate > period.to) return false;
  }
  if (*c.date < period.from || (c.firstDate && *c.firstDate < period.from)) {
    const std::optional<Date> last = analysis::LastCallDateOf(c.file.path, c.file.dosName);
    if (last && *last < period.from) return false;
  }
  return true;
}

// Each call once, between a day file and a log of its day: where the day file holds the log's
// text whole, the log is not read; where the day file ends inside the log (the log grew since
// it was copied), the day file is read up to where the log begins and the log in full.
void ShareDayFile(Candidate& day, Candidate& log) {
  const std::optional<analysis::LogPlacement> placement = analysis::FindLogInDayFile(
      {day.file.path, day.file.dosName}, {log.file.path, log.file.dosName});
  if (!placement) return;
  const uint64_t daySize = platform::RegularFileSize(day.file.path).value_or(0);
  if (placement->whole && placement->inDayFile.end < daySize) {
    log.superseded = true;
    return;
  }
  const uint64_t before = placement->inDayFile.begin;
  if (!day.file.before || before < *day.file.before) day.file.before = before;
  if (before == 0) day.superseded = true;
}

}  // namespace

bool HostSources::HasDayFile(Date date) const {
  return dayFiles.count(DayFileNameOf(date)) > 0;
}

HostSources FindHostSources(platform::DosFileSystem& files, std::string_view hostDir, Date today,
                            const Period& period) {
  const std::string host(hostDir);
  const std::string whatToDo =
      "name the host's main directory, the one that holds syspaths.cfg, with --host DIR, or "
      "start tresk report there";
  if (!files.ChangeToNativeDirectory(std::filesystem::path(host))) {
    throw base::RunError(platform::DirectoryFailure(host), base::Cp437OfName(host), whatToDo);
  }
  const std::filesystem::path pathsFile = files.ResolvePath("syspaths.cfg");
  const std::optional<uint64_t> pathsSize = platform::RegularFileSize(pathsFile);
  if (!pathsSize || *pathsSize == 0) {
    throw base::RunError("no syspaths.cfg: not the main directory of an ODAX host",
                         base::Cp437OfName(host), whatToDo);
  }
  const hostcfg::SystemPathRecord paths = hostcfg::SystemPathsOf(
      platform::ReadFileStart(pathsFile, hostcfg::kSystemPathsLength, "syspaths.cfg"));
  HostSources sources;
  sources.mainDir = base::TrimPath(paths.mainDir);
  sources.dataDir = base::TrimPath(paths.dataDir);
  files.MapDriveOfMainDir(sources.mainDir);

  const std::filesystem::path dataPath = files.ResolvePath(sources.dataDir);
  std::vector<std::string> names = platform::RegularFilesIn(dataPath, sources.dataDir);
  // Several spellings of one name: the first in byte order, as the file layer picks it.
  std::sort(names.begin(), names.end());

  std::vector<Candidate> candidates;
  auto entry = [&](const std::string& name) {
    Candidate c;
    c.file.dosName = sources.dataDir + "\\" + name;
    c.file.path = dataPath / name;
    return c;
  };
  std::set<std::string> taken;
  for (const std::string& name : names) {
    const std::string lower = Lower(name);
    const std::optional<Date> date = DateOfDayFile(lower, today);
    if (!date || !taken.insert(lower).second) continue;
    const std::optional<uint64_t> size = platform::RegularFileSize(dataPath / name);
    if (!size || *size == 0) continue;  // an empty day file counts as none
    sources.dayFiles.insert(lower);
    Candidate c = entry(name);
    c.date = date;
    candidates.push_back(std::move(c));
  }
  const std::size_t dayFileCount = candidates.size();

  for (int order = analysis::kLogCount - 1; order >= 0; --order) {
    const std::string logName = analysis::LogName(order);
    const auto spelling = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      return Lower(name) == logName;
    });
    if (spelling == names.end()) continue;
    Candidate log = entry(*spelling);
    log.file.isLog = true;
    log.order = analysis::kLogCount - order;
    const std::optional<uint64_t> size = platform::RegularFileSize(log.file.path);
    if (!size || *size == 0) continue;
    const FileStart start = StartOf(log.file);
    if (!start.callLine) continue;  // no call in it
    log.firstDate = start.firstDate;
    if (const std::optional<std::string> dayFile = DayFileNameOfLog(*start.callLine)) {
      log.date = DateOfDayFile(Lower(*dayFile), today);
      for (std::size_t i = 0; i < dayFileCount; ++i) {
        Candidate& day = candidates[i];
        if (Lower(day.file.path.filename().string()) != Lower(*dayFile)) continue;
        ShareDayFile(day, log);
      }
    }
    candidates.push_back(std::move(log));
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
                     if (a.date && *a.date != *b.date) return *a.date < *b.date;
                     return a.order < b.order;
                   });
  for (Candidate& c : candidates) {
    if (c.superseded || !Reaches(c, period)) continue;
    sources.files.push_back(std::move(c.file));
  }
  return sources;
}

}  // namespace tresk::report_command
