#include "base/dates.h"

#include <limits>
#include <string>

#include "base/numeric.h"
#include "base/text.h"

namespace tresk::base {

bool IsLeapYear(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

namespace {

std::string_view Piece(std::string_view text, std::size_t from, std::size_t count) {
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

std::string_view Right(std::string_view text, std::size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

// A piece that does not fit 32 bits counts as no number at all.
int64_t PieceValue(std::string_view piece) {
  const auto value = RoundedWithin(NumberValue(piece), std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max());
  return value.value_or(0);
}

// Leap years in 1..year, by the Gregorian rule.
int64_t LeapYearsThrough(int64_t year) {
  return year / 4 - year / 100 + year / 400;
}

int64_t DaysOfMonth(int64_t month, int64_t year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return IsLeapYear(year) ? 29 : 28;
  }
}

}  // namespace

int32_t DayNumber(std::string_view dateText, std::string_view formatWord) {
  const std::string format = UpperCase(formatWord);
  std::string working;
  if (format == "YYMMDD") {
    working = "19";
    working += dateText;
  } else if (format == "MM-DD-YYYY") {
    working = Right(dateText, 4);
    working += Piece(dateText, 0, 2);
    working += Piece(dateText, 3, 2);
  }

  const int64_t year = PieceValue(Piece(working, 0, 4));
  const int64_t month = PieceValue(Piece(working, 4, 2));
  const int64_t day = PieceValue(Right(working, 2));

  int64_t sum = 0;
  if (year > 1900) {
    // Whole years 1900 .. year-1, counted in closed form so that any 32-bit year is cheap.
    const int64_t years = year - 1900;
    sum += years * 365 + (LeapYearsThrough(year - 1) - LeapYearsThrough(1899));
  }
  if (month > 1) {
    // Months past December count as February-length months of the same year.
    const int64_t regular = month - 1 > 12 ? 12 : month - 1;
    for (int64_t m = 1; m <= regular; ++m) sum += DaysOfMonth(m, year);
    if (month - 1 > 12) sum += (month - 1 - 12) * DaysOfMonth(2, year);
  }
  sum += day;

  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace tresk::base
