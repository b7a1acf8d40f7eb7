/*
 * Turns the report's dates, numbers and durations into the text the HTML page shows. The functions
 * keep no state and return a new string or number, so they can be called in any order. Percent
 * builds on Fixed, and DateRuns on IsoDate. A missing figure has two forms that belong together: a
 * dash for the reader, and an empty sort key for the script that sorts the tables.
 */
#include "report_command/html_figures.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "report_command/figure_text.h"

namespace tresk::report_command {
namespace {

constexpr const char* kNoFigure = "\xE2\x80\x93";  // en dash

}  // namespace

// Year first and zero padding make text order the same as date order for four-digit years. The
// nodes table relies on this: it gives its date cells no separate sort key.
std::string IsoDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string MonthDay(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::string WeekdayName(const Date& date) {
  // Must start at Sunday, as c_encoding() counts from 0 for Sunday to 6 for Saturday.
  static constexpr std::array<const char*, 7> kNames = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
  // Checked before the conversion to sys_days, which for an invalid date may yield another day or
  // an unspecified one.
  if (!date.ok()) return "";
  return kNames[std::chrono::weekday(std::chrono::sys_days(date)).c_encoding()];
}

std::string Fixed(double value, int decimals) {
  const std::string text = FigureText(value, decimals);
  return text.empty() ? kNoFigure : text;
}

std::string Percent(const std::optional<double>& value) {
  // Tested here and not left to Fixed, or the dash would come out with a percent sign behind it.
  // The value is already in percent: 33.3 gives "33.3%", with no factor of 100.
  if (!value || !std::isfinite(*value)) return kNoFigure;
  return Fixed(*value, 1) + "%";
}

std::string Duration(int64_t seconds) {
  const bool negative = seconds < 0;
  // Negated as unsigned because the lowest int64_t has no positive counterpart and negating it as
  // signed would overflow; unsigned arithmetic wraps, so -5 becomes 5.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  char text[48];
  // Hours are not folded into days: 90061 seconds give 25:01:01.
  std::snprintf(text, sizeof text, "%s%llu:%02llu:%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 3600),
                static_cast<unsigned long long>(magnitude / 60 % 60),
                static_cast<unsigned long long>(magnitude % 60));
  return text;
}

std::string DateRuns(const std::vector<Date>& dates) {
  using std::chrono::days;
  using std::chrono::sys_days;
  std::string text;
  for (std::size_t i = 0; i < dates.size();) {
    std::size_t last = i;
    // Compared as day counts, so a run goes on over the end of a month or year. A repeated date is
    // not the next day: it ends the run and starts another.
    while (last + 1 < dates.size() &&
           sys_days(dates[last + 1]) == sys_days(dates[last]) + days(1)) {
      ++last;
    }
    if (!text.empty()) text += ", ";
    text += IsoDate(dates[i]);
    if (last > i) text += " to " + IsoDate(dates[last]);
    i = last + 1;
  }
  return text;
}

std::string SortKey(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return "";
  char text[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 33.31 and 33.34 sort apart although both show as 33.3%. It writes no terminating zero, hence
  // the string is built from the range up to end.
  auto [end, error] = std::to_chars(text, text + sizeof text, *value);
  if (error != std::errc()) return "";
  return std::string(text, end);
}

double NiceCeiling(double value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here.
  if (!(value > 0.0) || !std::isfinite(value)) return 1.0;
  // The largest power of ten not above value: 730 gives 100, and the loop then stops at step 8
  // with 800. For 930 it takes the last step, 10, and gives 1000.
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    if (step * power >= value) return step * power;
  }
  return 10.0 * power;
}

}  // namespace tresk::report_command
