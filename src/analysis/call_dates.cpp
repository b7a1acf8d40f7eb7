#include "analysis/call_dates.h"

#include <cstring>
#include <string>

#include "analysis/call_keywords.h"
#include "base/text.h"
#include "platform/read_only_files.h"

namespace tresk::analysis {

namespace {

std::optional<int> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<Date> DateOfDigits(std::string_view year, std::string_view month,
                                 std::string_view day) {
  const std::optional<int> y = Digits(year);
  const std::optional<int> m = Digits(month);
  const std::optional<int> d = Digits(day);
  if (!y || !m || !d) return std::nullopt;
  const Date date{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                  std::chrono::day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<Date> ParseHostDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  return DateOfDigits(text.substr(6, 4), text.substr(0, 2), text.substr(3, 2));
}

std::optional<Date> CallStartDate(std::string_view recordText) {
  if (!MarksCallStart(recordText) || recordText.size() < 11) return std::nullopt;
  // A file's calls come mostly a day at a time: the date this thread read last is found again by
  // its text, without reading the digits and the calendar again.
  constexpr std::size_t kLength = 10;
  thread_local char lastText[kLength] = {};
  thread_local std::optional<Date> lastDate;  // of lastText, once a date is read
  const char* const text = recordText.data() + 1;
  if (lastDate && std::memcmp(text, lastText, kLength) == 0) return lastDate;
  const std::optional<Date> date = ParseHostDate({text, kLength});
  if (date) {
    std::memcpy(lastText, text, kLength);
    lastDate = date;
  }
  return date;
}

std::optional<Date> LastCallDateOf(const std::filesystem::path& path, std::string_view dosName) {
  constexpr std::size_t kTail = 16 << 10;
  const platform::FileEnd end = platform::ReadFileEnd(path, kTail, dosName);
  std::string_view text = end.bytes;
  // What follows an end-of-text mark is not text: such a tail says nothing.
  if (text.find(base::kEndOfText) != std::string_view::npos) return std::nullopt;
  // A tail that starts inside a line: that line's start is not there.
  if (!end.wholeFile) {
    const std::size_t first = text.find_first_of("\r\n");
    text = first == std::string_view::npos ? std::string_view{} : text.substr(first + 1);
  }
  std::optional<Date> last;
  while (!text.empty()) {
    const std::size_t cut = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, cut);
    text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    if (const std::optional<Date> date = CallStartDate(RecordText(line))) last = date;
  }
  return last;
}

}  // namespace tresk::analysis
