// DayNumber on arbitrary date texts and format words (never undefined behaviour, always the
// same answer), and on valid dates written as MM-DD-YYYY or YYMMDD, where it must equal an
// independent count of days since 31 December 1899.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/dates.h"
#include "fuzz_support.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

// Checks DayNumber in two ways from one fuzz input: on a date built from drawn numbers, and on
// free text with a format word. The expected values come from the calendar types of std::chrono,
// which share no code with the parser under test. ValidDate has to pass before DaysSince1899 is
// asked, since a day past the month's end would otherwise roll into the next month.
int64_t DaysSince1899(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  // Day 0 of the count, so 1 January 1900 is 1 and, 1900 not being a leap year, 1 March 1900 is 31
  // + 28 + 1 = 60.
  const sys_days before{std::chrono::year{1899} / December / 31};
  return (date - before).count();
}

bool ValidDate(int year, unsigned month, unsigned day) {
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                     std::chrono::day{day}}
      .ok();
}

void CheckValid(int year, unsigned month, unsigned day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", month, day, year);
  const int64_t expected = DaysSince1899(year, month, day);
  FUZZ_CHECK(base::DayNumber(text, "MM-DD-YYYY") == expected, text);
  FUZZ_CHECK(base::DayNumber(text, "mm-dd-yyyy") == expected, text);
  // Two digits can only stand for 1900 to 1999 here: 20 March 1993 becomes 930320, while 2026
  // would give 126 and a seven-digit text.
  if (year < 2000) {
    std::snprintf(text, sizeof text, "%02d%02u%02u", year - 1900, month, day);
    FUZZ_CHECK(base::DayNumber(text, "YYMMDD") == expected, std::string("YYMMDD ") + text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The order of these draws decides which input bytes feed which value, so changing it gives
  // saved inputs a different meaning.
  const int year = in.ConsumeIntegralInRange<int>(1900, 9999);
  const unsigned month = in.ConsumeIntegralInRange<unsigned>(1, 12);
  const unsigned day = in.ConsumeIntegralInRange<unsigned>(1, 31);
  // The day is drawn up to 31 whatever the month, so dates such as 31 April arrive here and are
  // skipped.
  if (ValidDate(year, month, day)) CheckValid(year, month, day);

  static constexpr const char* kWords[] = {"MM-DD-YYYY", "YYMMDD", "mm-dd-yyyy", "yymmdd", ""};
  const std::string word = in.ConsumeBool() ? std::string(kWords[in.ConsumeIntegralInRange(0, 4)])
                                            : in.ConsumeRandomLengthString(12);
  const std::string text = in.ConsumeRemainingBytesAsString();
  // No expected value exists for arbitrary text; the second call only has to agree with the first,
  // which exposes a result that depends on leftover state.
  const int32_t first = base::DayNumber(text, word);
  FUZZ_CHECK(first == base::DayNumber(text, word), Shown(text) + " / " + Shown(word));

  // Text that is a valid MM-DD-YYYY date of this century or later reads as that date.
  if (text.size() == 10 && text[2] == '-' && text[5] == '-') {
    int m = 0, d = 0, y = 0;
    bool digits = true;
    // Needed besides sscanf, whose %2d also accepts a blank or a sign, as in " 1-+2-1993". The
    // length test above keeps these indexes in bounds.
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
      if (text[i] < '0' || text[i] > '9') digits = false;
    }
    // Digits alone do not make a date: 02-30-1993 gets this far and is dropped by ValidDate,
    // leaving its result unchecked.
    if (digits && std::sscanf(text.c_str(), "%2d-%2d-%4d", &m, &d, &y) == 3 && y >= 1900 &&
        m >= 1 && d >= 1 && ValidDate(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) {
      FUZZ_CHECK(base::DayNumber(text, "MM-DD-YYYY") ==
                     DaysSince1899(y, static_cast<unsigned>(m), static_cast<unsigned>(d)),
                 text);
    }
  }
  return 0;
}
