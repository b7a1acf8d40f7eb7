/*
 * Turns the words after "tresk report" into a ReportOptions, or into text to print and an exit
 * status. CLI11 first checks each option's value by itself while it fills local variables and
 * parts of the options. The code after the parse then resolves the period, refuses options that
 * don't fit together and copies the locals over. The first problem found ends the parse with a
 * usage error. The order matters near the end: the sort column is checked against columns that
 * depend on the view, the nodes and the comparison, so those are settled before it.
 */
#include "report_command/report_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "report_command/format_writers.h"
#include "report_command/period.h"
#include "report_command/sqlite_writer.h"

namespace tresk::report_command {

namespace {

constexpr int kUsageStatus = 2;
// Counted back from the last day, which is itself included, so the default covers eight dates: on
// 15 March, 8 to 15 March.
constexpr int64_t kDefaultDays = 7;
// The longest period the HTML page draws (a bar a day): ten years, a few MB of page.
constexpr int64_t kLongestPage = 3660;

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

// The order shows in the help: the parser names "text" as the default and lists what follows the
// first entry, so the first of FormatWriters() has to be text.
std::vector<std::string> FormatNames() {
  std::vector<std::string> names;
  for (const FormatEntry& entry : FormatWriters()) names.push_back(entry.name);
  // Written as the calls are read, rather than by a writer of the whole output.
  names.push_back("sqlite");
  return names;
}

// Printed below the option list by --help. The defaults and limits in it (3, 50, 3, 25 points, 200
// calls, 3660 days) are plain text, so a change to the constants or to HealthLimits has to be made
// here too.
const char* kFooter = R"(Periods (calls are counted by the date of their own call-start line):
  The default is --days 7: the seven days before today and today.
  --from and --to take dates as YYYY-MM-DD; --to defaults to today, and
  --days N without --from counts back from --to. --period names one: today,
  yesterday, week (Monday to today), month (the 1st to today), last-month, year
  (1 January to today).

Views and their columns (for --sort):
  nodes     node first_call last_call calls failures failure_rate kb_sent
            kb_received connect_seconds outbound_seconds cost_share net_cps
            max_packet, and a totals row; as text without --wide, to fit 80
            columns: node last_call calls failures failure_rate kb_sent
            kb_received cost_share net_cps
  failures  node calls failures no_send_ok no_receive_ok neither
            no_connect_time last_failure (the nodes with failed calls)
  days      date [node] day_file calls failures kb_sent kb_received
            connect_seconds (node with --node)
  hours     node h00 .. h23 no_time calls (by the call-start line's HH:MM)
  calls     date time node direction kb_sent kb_received send_ok receive_ok
            failed connect_seconds max_packet file line: one row per call, in
            time order, where it starts in its file (less +LINE FILE); --failed
            keeps the failed calls, --lines shows their log lines below them
  health    node attention calls failures failure_rate previous_calls
            previous_failure_rate rate_change last_call last_completed
            days_since_completed no_completed_call high_failure_rate
            failure_rate_up (the rules that found it; in the text and JSON
            also in words): each node against the period of the same length
            before; it needs attention when it called before but completed no
            call (both OKs) in the last --silent-days N days (3), when its
            failure rate is --max-failure-rate P percent or more (50) over at
            least --min-calls N calls (3), or when that rate rose by 25 points
            or more on the period before. Those nodes come first; the days with
            neither a day file nor a call are listed below. As text without
            --wide, to fit 80 columns: node attention calls failure_rate
            previous_failure_rate rate_change last_call last_completed
            days_since_completed
  --format sqlite --output FILE writes a database: the table calls (the calls
  view's columns and log_lines, one row per call), the view's rows in a table
  named after the view, and period (the header); indexed by date and node.
  --compare previous adds to the nodes view the period before: previous_calls
  calls_change previous_failures failures_change previous_kb_sent
  kb_sent_change previous_kb_received kb_received_change
  --sort puts the largest first (node and date: the smallest), --reverse turns
  the order round, --top N keeps the first N rows; without --sort it keeps the
  N busiest (most calls, then most kB) in the view's own order. Totals cover
  every row. The html page shows every view and sorts at a click: --view,
  --sort, --top and --reverse do not apply to it, and its period is at most
  3660 days. It opens with the links that need attention, by the health
  view's rules, and holds the latest 200 failed calls with their lines.
  In the calls view --top without --sort keeps the first N calls (with
  --reverse the last N); it holds no row in memory but for --sort or --reverse
  without --top (and JSON), and N rows with --top.

The report reads syspaths.cfg, the day files of every year and the current logs
and changes nothing. A call in a day file and in the grown log it was copied
from is counted once. The header's days without a file ("No day file") are
those with neither a day file nor a call in the files read; the days without a
day file whose calls were all read from the current logs are listed apart
("Logs only": not archived yet).

Exit status: 0 done, 1 the host's files could not be read or the output not
written, 2 a usage error, 4 with --view health --check: a node needs attention.

Examples:
  tresk report --days 7
  tresk report --host /srv/bbs/ODAX --period last-month --format csv
  tresk report --view failures --period yesterday --sort failures
  tresk report --view health --check --period yesterday || mail -s links sysop
)";

// A whole number of at least `least`, said plainly when it is not.
CLI::Validator WholeNumber(int64_t least) {
  // A CLI11 validator returns an empty string to accept a value and a message to refuse it. Signs,
  // spaces and decimals are refused because they are not digits; leading zeros pass.
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        // The largest int64_t has 19 digits, so a limit of 18 keeps stoll below from overflowing,
        // and the digit test keeps it from throwing on other text.
        const bool digits =
            !text.empty() && text.size() <= 18 &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits && std::stoll(text) >= least) return "";
        return "'" + text + "' is not a whole number of " + std::to_string(least) + " or more";
      },
      "");
}

// Leaves parsed.options empty, which is how RunReportCommand knows to print the text and return
// the status instead of running a report.
ParsedCommandLine UsageError(const std::string& message) {
  ParsedCommandLine parsed;
  parsed.status = kUsageStatus;
  parsed.standardError =
      "tresk report: " + message + "\nTry 'tresk report --help' for the options.\n";
  return parsed;
}

}  // namespace

ParsedCommandLine ParseReportCommandLine(const std::vector<std::string>& arguments, Date today) {
  CLI::App app{
      "Read-only analysis of an ODAX host's network logs: any period, by the date of\n"
      "each call; per node, failures by kind, per day, per hour of the day, every\n"
      "call, the links' health; as text, CSV, TSV, JSON, an HTML page or a SQLite\n"
      "database.",
      "tresk report"};
  app.footer(kFooter);
  app.get_formatter()->column_width(26);

  // CLI11 keeps references to these variables and writes to them during the parse, so they have to
  // outlive it. Whether an option was given is asked of its count(), since a default such as 7
  // days looks the same as a typed one.
  std::string host, from, to, period, output, sort;
  int64_t days = kDefaultDays;
  int64_t top = 0;
  // View, format and the flags are bound straight to its fields, so their defaults are those of
  // ReportOptions. It must stay in place until the parse is over.
  ReportOptions options;
  std::vector<int64_t> nodes;
  auto* hostOption =
      app.add_option("--host", host, "the host's main directory (default: here)")->type_name("DIR");
  auto* fromOption = app.add_option("--from", from, "first day of the period")->type_name("DATE");
  auto* toOption =
      app.add_option("--to", to, "last day of the period (default today)")->type_name("DATE");
  auto* daysOption = app.add_option("--days", days, "the N days before --to, and --to")
                         ->type_name("N")
                         ->check(WholeNumber(0));
  // The membership check is what lets the period be looked up below without testing for an unknown
  // name.
  auto* periodOption = app.add_option("--period", period, "a named period (see below)")
                           ->type_name("NAME")
                           ->check(CLI::IsMember(PeriodNames()));
  app.add_option("--view", options.request.view,
                 "nodes (default), failures, days, hours, calls, health")
      ->type_name("VIEW")
      ->check(CLI::IsMember(ViewNames()));
  const std::vector<std::string> formats = FormatNames();
  // Skips the first format, which the text already gives as the default.
  app.add_option("--format", options.format,
                 "text (default), " + Joined({formats.begin() + 1, formats.end()}, ", "))
      ->type_name("FORMAT")
      ->check(CLI::IsMember(formats));
  auto* sortOption =
      app.add_option("--sort", sort, "order the rows by this column")->type_name("COLUMN");
  app.add_flag("--reverse", options.request.reverse, "reverse the order of the rows");
  app.add_flag("--wide", options.request.wide, "text: every column of the nodes and health views");
  auto* topOption = app.add_option("--top", top, "show N rows only (without --sort the busiest)")
                        ->type_name("N")
                        ->check(WholeNumber(1));
  // Repeats and comma lists add up in one vector: "--node 3,5 --node 3" gives 3, 5, 3. The
  // duplicates go after the parse.
  app.add_option("--node", nodes, "only this node (may be repeated, or N,N,...)")
      ->type_name("N")
      ->delimiter(',')
      ->check(WholeNumber(1));
  auto* failedOption =
      app.add_flag("--failed", options.request.failedOnly, "calls view: the failed calls only");
  auto* linesOption = app.add_flag("--lines", options.request.logLines,
                                   "calls view: a failed call's log lines below its row");
  std::string compare;
  auto* compareOption =
      app.add_option("--compare", compare, "nodes view: beside the period before (previous)")
          ->type_name("WHAT")
          ->check(CLI::IsMember({"previous"}));
  int64_t silentDays = options.request.health.silentDays;
  // Copied over the HealthLimits value below even when the option is not given, so this 50 is the
  // default in force. It is a whole number here, although the limit itself is a double, because
  // the validator takes digits alone.
  int64_t maxFailureRate = 50;
  int64_t minCalls = options.request.health.minCalls;
  auto* silentOption = app.add_option("--silent-days", silentDays,
                                      "health: flag N days without a completed call (3)")
                           ->type_name("N")
                           ->check(WholeNumber(1));
  auto* rateOption = app.add_option("--max-failure-rate", maxFailureRate,
                                    "health: flag a failure rate of P percent or more (50)")
                         ->type_name("P")
                         ->check(WholeNumber(0));
  auto* minCallsOption =
      app.add_option("--min-calls", minCalls, "health: the calls a failure rate needs (3)")
          ->type_name("N")
          ->check(WholeNumber(1));
  auto* checkOption =
      app.add_flag("--check", options.check, "health: exit status 4 when a node needs attention");
  auto* outputOption =
      app.add_option("--output", output, "write to FILE (replaced whole), not standard output")
          ->type_name("FILE");

  // CLI11 takes arguments from the back of the vector it is given, so they go in last first. It
  // also changes that vector, hence the copy.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so it has to be caught before the general case, or
    // --help would end as a usage error. Options stay empty here as well, so the caller prints the
    // help and stops.
    ParsedCommandLine parsed;
    parsed.standardOutput = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }

  // A named period fixes both ends, so it can't be combined with an option that sets one of them.
  // The default of days doesn't count as such, because count() sees typed options alone.
  if (periodOption->count() > 0) {
    for (const CLI::Option* other : {fromOption, toOption, daysOption}) {
      if (other->count() > 0) return UsageError("--period and " + other->get_name() + " conflict");
    }
    options.period = *NamedPeriod(period, today);
  } else {
    // The end comes first because --days counts back from it.
    Date last = today;
    if (toOption->count() > 0) {
      const std::optional<Date> date = ParseIsoDate(to);
      if (!date) return UsageError("--to: '" + to + "' is not a date of the form YYYY-MM-DD");
      last = *date;
    }
    Date first;
    if (fromOption->count() > 0) {
      if (daysOption->count() > 0) return UsageError("--from and --days conflict");
      const std::optional<Date> date = ParseIsoDate(from);
      if (!date) return UsageError("--from: '" + from + "' is not a date of the form YYYY-MM-DD");
      first = *date;
    } else {
      // The validator lets through counts of up to 18 digits, far beyond what the date types hold.
      // This bound, about ten thousand years, keeps the subtraction in range; a start that is
      // still too early is refused below.
      if (days > 3660000) return UsageError("--days: " + std::to_string(days) + " is too many");
      // With --to 2024-03-10 --days 2 the period is 8 to 10 March, three dates; --days 0 gives the
      // last day alone.
      first = Date{std::chrono::sys_days{last} - std::chrono::days{days}};
    }
    // Also met by a --from later than today without --to, since the end is then today.
    if (first > last) {
      return UsageError("the period starts on " + IsoDate(first) + ", after its end on " +
                        IsoDate(last));
    }
    options.period = {first, last};
  }
  // Reached by both ways of giving a period. A long --days or an early --to can lead here: seven
  // days before 0001-01-03 is in the year 0.
  if (!options.period.from.ok() || options.period.from.year() < std::chrono::year(1)) {
    return UsageError("the period starts before the year 1");
  }

  // Checked after the parse, when the view is known wherever --view stood on the command line.
  for (const CLI::Option* option : {failedOption, linesOption}) {
    if (option->count() > 0 && options.request.view != "calls") {
      return UsageError(option->get_name() + " applies to the calls view only (--view calls)");
    }
  }
  // RunReportCommand looks at options.check without asking for the view, so this test is what ties
  // exit status 4 to the health view.
  for (const CLI::Option* option : {silentOption, rateOption, minCallsOption, checkOption}) {
    if (option->count() > 0 && options.request.view != "health") {
      return UsageError(option->get_name() + " applies to the health view only (--view health)");
    }
  }
  if (compareOption->count() > 0 && options.request.view != "nodes") {
    return UsageError("--compare applies to the nodes view only (--view nodes)");
  }
  // The build is tested before the file name, so nobody is told to add --output for a format this
  // build can't write.
  if (options.format == "sqlite") {
    if (!SqliteBuilt()) {
      return UsageError(
          "--format sqlite: this build of tresk has no SQLite (it was built without "
          "libsqlite3-dev); use --format csv, or a build with SQLite");
    }
    if (outputOption->count() == 0) {
      return UsageError("--format sqlite writes a database file: name it with --output FILE");
    }
  }
  // These are set whether or not their options were given; the locals hold the defaults in that
  // case.
  options.request.comparePrevious = compareOption->count() > 0;
  options.request.health.silentDays = silentDays;
  options.request.health.maxFailureRate = static_cast<double>(maxFailureRate);
  options.request.health.minCalls = minCalls;

  // std::unique drops equal neighbours alone, so the sort has to come first: 5, 3, 5 becomes 3, 5,
  // 5 and then 3, 5.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  options.request.nodes = nodes;
  // The page shows every view and sorts at a click: --view, --sort, --top and --reverse are
  // taken and do not apply to it, so one command line serves every format.
  const bool page = options.format == "html";
  // DaysIn counts both ends, so --days 3659 is the longest that passes, with 3660 dates; --days
  // 3660 makes 3661 and is refused.
  if (page && DaysIn(options.period) > kLongestPage) {
    return UsageError("--format html: the page draws each of the period's " +
                      std::to_string(DaysIn(options.period)) + " days, more than the " +
                      std::to_string(kLongestPage) +
                      " (ten years) it can show; choose a shorter period, or another format");
  }
  // The column names depend on the view, on whether nodes were chosen and on the comparison, so
  // this has to follow the lines that set them. For the page an unknown column is no error: the
  // sort is not looked at and stays unset.
  if (sortOption->count() > 0 && !page) {
    const std::vector<std::string> columns = ColumnNamesOf(
        options.request.view, !options.request.nodes.empty(), options.request.comparePrevious);
    if (std::find(columns.begin(), columns.end(), sort) == columns.end()) {
      return UsageError("--sort: the " + options.request.view + " view has no column '" + sort +
                        "'; its columns: " + Joined(columns, " "));
    }
    options.request.sort = sort;
  }
  // Left unset without the option, so the 0 that top starts with never acts as a limit of no rows.
  if (topOption->count() > 0) options.request.top = top;
  // Without --host this stays empty, and RunReportCommand takes the current directory.
  if (hostOption->count() > 0) options.host = host;
  if (outputOption->count() > 0) {
    if (output.empty()) return UsageError("--output: the file name is empty");
    options.output = output;
  }

  ParsedCommandLine parsed;
  // Filled on this path alone, so a caller that finds options here knows that the checks above
  // have passed.
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace tresk::report_command
