/*
 * Checks how the report's command line becomes either a set of options or a finished answer with a
 * status and text. The date parsers and NamedPeriod are tested first, because the later
 * expectations are written as ISO dates through D. Parse then runs the whole command line against
 * a fixed today, 2 January 2027, so that default and relative periods have one right result and
 * cross a year's end. A successful parse fills options; a usage error or a request for help leaves
 * it empty, and the status tells those two apart.
 */
#include "report_command/report_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "report_command/period.h"

namespace tresk::report_command {
namespace {

// Only for dates known to be valid: the optional is dereferenced unchecked, so a mistyped literal
// is undefined behaviour and not a failed expectation.
Date D(const char* iso) {
  return *ParseIsoDate(iso);
}

TEST(ReportDatesTest, IsoAndHostDates) {
  EXPECT_EQ(ParseIsoDate("2024-02-29"), D("2024-02-29"));
  // Besides days and months that do not exist, the form is strict: two digits for month and day,
  // four for the year, dashes between, and nothing after the date, not even a blank.
  for (const char* bad : {"2023-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "26-01-01",
                          "2026/01/01", "2026-01-01 ", "2026-01-0x", "", "yesterday"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
  // The host writes month, day, year. A two-digit year is refused even when blanks pad the text to
  // the full ten characters.
  EXPECT_EQ(ParseHostDate("12-31-1993"), D("1993-12-31"));
  EXPECT_FALSE(ParseHostDate("02-30-1993"));
  EXPECT_FALSE(ParseHostDate("12-31-93  "));
  // The year keeps four digits, so 993 comes out as 0993.
  EXPECT_EQ(IsoDate(D("0993-01-05")), "0993-01-05");
}

TEST(ReportDatesTest, NamedPeriods) {
  struct Case {
    const char* today;
    const char* name;
    const char* from;
    const char* to;
  };
  // Both ends belong to the period. A week starts on Monday and, like month and year, ends today;
  // only last-month runs to a month's end. From 31 March it must give all of February, though
  // there is no 31 February to step back to.
  const Case cases[] = {
      {"2026-12-23", "today", "2026-12-23", "2026-12-23"},
      {"2027-01-01", "yesterday", "2026-12-31", "2026-12-31"},
      {"2026-12-23", "week", "2026-12-21", "2026-12-23"},  // a Wednesday
      {"2026-12-21", "week", "2026-12-21", "2026-12-21"},  // a Monday
      {"2026-12-27", "week", "2026-12-21", "2026-12-27"},  // a Sunday
      {"2027-01-02", "week", "2026-12-28", "2027-01-02"},
      {"2026-12-23", "month", "2026-12-01", "2026-12-23"},
      {"2027-01-15", "last-month", "2026-12-01", "2026-12-31"},
      {"2024-03-31", "last-month", "2024-02-01", "2024-02-29"},
      {"2026-12-23", "year", "2026-01-01", "2026-12-23"},
  };
  for (const Case& c : cases) {
    const std::optional<Period> period = NamedPeriod(c.name, D(c.today));
    // The period is dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(period) << c.name;
    EXPECT_EQ(period->from, D(c.from)) << c.name << " on " << c.today;
    EXPECT_EQ(period->to, D(c.to)) << c.name << " on " << c.today;
  }
  EXPECT_FALSE(NamedPeriod("fortnight", D("2026-12-23")));
}

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  return ParseReportCommandLine(arguments, D("2027-01-02"));
}

TEST(ReportOptionsTest, Periods) {
  struct Case {
    std::vector<std::string> arguments;
    const char* from;
    const char* to;
  };
  // --days counts back from the period's end, not from today, and the end day comes on top: --days
  // 3 covers four dates, and --days=1 with --to 2026-03-01 starts on 28 February. An option's
  // value may follow as its own argument or after "=".
  const Case cases[] = {
      {{}, "2026-12-26", "2027-01-02"},  // seven days before today, and today
      {{"--days", "0"}, "2027-01-02", "2027-01-02"},
      {{"--days", "3"}, "2026-12-30", "2027-01-02"},
      {{"--days=1", "--to", "2026-03-01"}, "2026-02-28", "2026-03-01"},
      {{"--from", "2026-12-30"}, "2026-12-30", "2027-01-02"},
      {{"--from", "2025-12-31", "--to", "2026-01-01"}, "2025-12-31", "2026-01-01"},
      {{"--period", "last-month"}, "2026-12-01", "2026-12-31"},
      {{"--period=year"}, "2027-01-01", "2027-01-02"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.arguments);
    // Prints the parser's own message when a command line that should pass is refused.
    ASSERT_TRUE(parsed.options) << parsed.standardError;
    EXPECT_EQ(parsed.options->period.from, D(c.from)) << parsed.standardError;
    EXPECT_EQ(parsed.options->period.to, D(c.to));
  }
}

TEST(ReportOptionsTest, EveryOption) {
  const ParsedCommandLine parsed =
      Parse({"--host", "/srv/bbs/ODAX", "--view", "failures", "--format", "json", "--sort",
             "no_send_ok", "--reverse", "--top", "3", "--node", "45", "--node", "12", "--node",
             "45", "--output", "out.json"});
  ASSERT_TRUE(parsed.options) << parsed.standardError;
  const ReportOptions& o = *parsed.options;
  EXPECT_EQ(o.host, "/srv/bbs/ODAX");
  EXPECT_EQ(o.request.view, "failures");
  EXPECT_EQ(o.format, "json");
  EXPECT_EQ(o.request.sort, "no_send_ok");
  EXPECT_TRUE(o.request.reverse);
  EXPECT_EQ(o.request.top, 3);
  // Given as 45, 12, 45: the list comes out sorted and without repeats.
  EXPECT_EQ(o.request.nodes, (std::vector<int64_t>{12, 45}));
  EXPECT_EQ(o.output, "out.json");
}

TEST(ReportOptionsTest, UsageErrorsGiveStatusTwoAndSayWhat) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // Each text is only a part of the message, enough to show that it names the option or value at
  // fault. The period 2027-01-03 fails because its end defaults to today, a day earlier. --days
  // takes 0, as the periods above show, but --top and --node start at 1. A sort column is looked
  // up in the chosen view, so "node" is unknown to the plain days view.
  const Case cases[] = {
      {{"--from", "2026-02-30"}, "--from: '2026-02-30' is not a date"},
      {{"--to", "31.12.2026"}, "--to: '31.12.2026' is not a date"},
      {{"--from", "2027-01-03"}, "after its end"},
      {{"--from", "2026-12-01", "--days", "3"}, "--from"},
      {{"--period", "week", "--to", "2026-12-01"}, "--period"},
      {{"--period", "fortnight"}, "fortnight"},
      {{"--days", "-1"}, "--days"},
      {{"--days", "many"}, "--days"},
      {{"--view", "links"}, "links"},
      {{"--format", "xml"}, "xml"},
      {{"--sort", "colour"}, "no column 'colour'"},
      {{"--view", "days", "--sort", "node"}, "no column 'node'"},
      {{"--top", "0"}, "--top"},
      {{"--node", "0"}, "--node"},
      {{"--node", "x"}, "--node"},
      {{"NETWORKID=1"}, "NETWORKID=1"},
      {{"--colour"}, "--colour"},
      {{"--output", ""}, "--output: the file name is empty"},
      // The page draws a bar a day: a period of thousands of years would make gigabytes.
      {{"--format", "html", "--from", "0001-01-01", "--to", "9999-12-31"},
       "more than the 3660 (ten years) it can show"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.options) << c.says;
    EXPECT_EQ(parsed.status, 2) << c.says;
    EXPECT_NE(parsed.standardError.find(c.says), std::string::npos) << parsed.standardError;
    EXPECT_NE(parsed.standardError.find("tresk report --help"), std::string::npos);
    // Errors go to standard error alone, so a report redirected to a file never receives the
    // message.
    EXPECT_TRUE(parsed.standardOutput.empty());
  }
  // Commas and repeated options feed one list, sorted as a whole.
  EXPECT_EQ(Parse({"--node", "300,12", "--node", "45"}).options->request.nodes,
            (std::vector<int64_t>{12, 45, 300}));
  // One bad entry refuses the whole list; the valid 12 is not kept.
  EXPECT_EQ(Parse({"--node", "12,x"}).status, 2);
  // With --node the days view has a node column to sort by.
  EXPECT_TRUE(Parse({"--view", "days", "--node", "5", "--sort", "node"}).options);
  // The page shows every view and sorts at a click: it takes the view's options, which do not
  // apply to it, whatever the view.
  EXPECT_TRUE(Parse({"--format", "html", "--view", "failures", "--sort", "kb_sent"}).options);
  // About ten years, 3643 days with both ends, stays just under the page's limit of 3660.
  EXPECT_TRUE(Parse({"--format", "html", "--from", "2017-01-01", "--to", "2026-12-22"}).options);
}

TEST(ReportOptionsTest, HelpListsEveryOptionOnStandardOutput) {
  for (const char* help : {"--help", "-h"}) {
    const ParsedCommandLine parsed = Parse({"--days", "3", help});
    // Help leaves the options empty although the status is 0, so a caller must not take empty
    // options for an error.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.status, 0);
    EXPECT_TRUE(parsed.standardError.empty());
    for (const char* option : {"--host", "--from", "--to", "--days", "--period", "--view",
                               "--format", "--sort", "--reverse", "--top", "--node", "--output",
                               "last-month", "failures", "hours", "json", "tsv", "max_packet"}) {
      EXPECT_NE(parsed.standardOutput.find(option), std::string::npos) << option;
    }
    // It fits an 80-column terminal, as the report's text does.
    std::istringstream lines(parsed.standardOutput);
    // getline drops the line break, so 79 counts the text alone and leaves the terminal's last
    // column free.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace tresk::report_command
