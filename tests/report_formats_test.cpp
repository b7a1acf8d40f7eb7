// The report mode's writers: each format writes the same view of the same results.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "report_command/byte_output.h"
#include "report_command/call_writers.h"
#include "report_command/figure_text.h"
#include "report_command/format_writers.h"
#include "report_command/period.h"
#include "report_command/view_table.h"
#include "test_support.h"

namespace tresk::report_command {
namespace {

Date D(const char* iso) {
  return *ParseIsoDate(iso);
}

ReportResults Sample() {
  ReportResults r;
  r.header.host = "/srv/bbs/ODAX";
  r.header.period = {D("2026-12-20"), D("2026-12-22")};
  r.header.files = {"C:\\ODAX\\DATA\\netlog26.353", "C:\\ODAX\\DATA\\netlog26.354",
                    "C:\\ODAX\\DATA\\network.log"};
  r.header.daysWithoutFile = {D("2026-12-22")};
  r.header.undatedRecords = 1;
  NodeRow a;
  a.node = 12;
  a.firstCall = D("2026-12-20");
  a.lastCall = D("2026-12-21");
  a.calls = 3;
  a.failures = 1;
  a.kbSent = 2.0;
  a.kbReceived = 0.5;
  a.connectSeconds = 60;
  a.outboundSeconds = 30;
  a.maxPacket = 4096;
  NodeRow b;
  b.node = 45;
  b.firstCall = b.lastCall = D("2026-12-21");
  b.calls = 1;
  b.kbSent = 1.25;
  r.nodes = {a, b};
  r.totals = a;
  r.totals.node = 0;
  r.totals.calls = 4;
  r.totals.kbSent = 3.25;
  r.totals.maxPacket.reset();
  FailureRow f;
  f.node = 12;
  f.calls = 3;
  f.failures = 1;
  f.neither = 1;
  f.lastFailure = D("2026-12-21");
  r.failures = {f};
  r.days = {{D("2026-12-20"), true, {2, 1, 1.0, 0.5, 40}, {{12, {2, 1, 1.0, 0.5, 40}}}},
            {D("2026-12-21"),
             true,
             {2, 0, 2.25, 0.0, 20},
             {{12, {1, 0, 1.0, 0.0, 20}}, {45, {1, 0, 1.25, 0.0, 0}}}},
            {D("2026-12-22"), false, {}, {}}};
  HourRow h12;
  h12.node = 12;
  h12.calls[2] = 2;
  h12.calls[23] = 1;
  HourRow h45;
  h45.node = 45;
  h45.noTime = 1;
  r.hours = {h12, h45};
  return r;
}

std::string Write(const std::string& format, const ViewRequest& request, TextStyle style = {}) {
  return FindFormat(format)->write(Sample(), request, style);
}

ViewRequest View(const std::string& name) {
  ViewRequest request;
  request.view = name;
  return request;
}

TEST(ReportFormatsTest, CsvAndTsvHoldTheRowsUnroundedAndNothingElse) {
  EXPECT_EQ(Write("csv", View("nodes")),
            "node,first_call,last_call,calls,failures,failure_rate,kb_sent,kb_received,"
            "connect_seconds,outbound_seconds,cost_share,net_cps,max_packet\r\n"
            "12,2026-12-20,2026-12-21,3,1,33.33333333333333,2,0.5,60,30,50,42.666666666666664,"
            "4096\r\n"
            "45,2026-12-21,2026-12-21,1,0,0,1.25,0,0,0,,,\r\n");
  EXPECT_EQ(Write("tsv", View("failures")),
            "node\tcalls\tfailures\tno_send_ok\tno_receive_ok\tneither\tno_connect_time\t"
            "last_failure\n"
            "12\t3\t1\t0\t0\t1\t0\t2026-12-21\n");
  EXPECT_EQ(Write("csv", View("days")),
            "date,day_file,calls,failures,kb_sent,kb_received,connect_seconds\r\n"
            "2026-12-20,true,2,1,1,0.5,40\r\n"
            "2026-12-21,true,2,0,2.25,0,20\r\n"
            "2026-12-22,false,0,0,0,0,0\r\n");
  ViewRequest perNode = View("days");
  perNode.nodes = {45};
  EXPECT_EQ(Write("csv", perNode),
            "date,node,day_file,calls,failures,kb_sent,kb_received,connect_seconds\r\n"
            "2026-12-20,45,true,0,0,0,0,0\r\n"
            "2026-12-21,45,true,1,0,1.25,0,0\r\n"
            "2026-12-22,45,false,0,0,0,0,0\r\n");
  const std::string hours = Write("csv", View("hours"));
  EXPECT_EQ(hours.substr(0, hours.find("\r\n")),
            "node,h00,h01,h02,h03,h04,h05,h06,h07,h08,h09,h10,h11,h12,h13,h14,h15,h16,h17,h18,"
            "h19,h20,h21,h22,h23,no_time,calls");
  EXPECT_NE(hours.find("\r\n12,0,0,2,0,"), std::string::npos);
  EXPECT_NE(hours.find(",1,0,3\r\n45,"), std::string::npos);
}

TEST(ReportFormatsTest, JsonIsOneObjectWithTypedValues) {
  const auto json = nlohmann::json::parse(Write("json", View("nodes")));
  EXPECT_EQ(json["period"]["from"], "2026-12-20");
  EXPECT_EQ(json["period"]["to"], "2026-12-22");
  EXPECT_EQ(json["files"].size(), 3u);
  EXPECT_EQ(json["files"][2], "C:\\ODAX\\DATA\\network.log");
  EXPECT_EQ(json["undated_records"], 1);
  EXPECT_EQ(json["days_without_file"], nlohmann::json::array({"2026-12-22"}));
  ASSERT_EQ(json["nodes"].size(), 2u);
  const auto& row = json["nodes"][0];
  for (const char* key :
       {"node", "calls", "failures", "connect_seconds", "outbound_seconds", "max_packet"}) {
    EXPECT_TRUE(row[key].is_number_integer()) << key;
  }
  EXPECT_EQ(row["first_call"], "2026-12-20");
  EXPECT_EQ(row["last_call"], "2026-12-21");
  EXPECT_EQ(row["kb_sent"].get<double>(), 2.0);
  EXPECT_EQ(row["failure_rate"].get<double>(), 100.0 * (1.0 / 3.0));
  EXPECT_TRUE(json["nodes"][1]["net_cps"].is_null());
  EXPECT_TRUE(json["nodes"][1]["max_packet"].is_null());
  EXPECT_FALSE(json["totals"].contains("node"));
  EXPECT_EQ(json["totals"]["calls"], 4);
  EXPECT_EQ(json["totals"]["kb_sent"].get<double>(), 3.25);

  const auto failures = nlohmann::json::parse(Write("json", View("failures")));
  EXPECT_EQ(failures["view"], "failures");
  EXPECT_EQ(failures["failures"][0]["neither"], 1);
  EXPECT_EQ(failures["totals"]["failures"], 1);
  const auto hours = nlohmann::json::parse(Write("json", View("hours")));
  // The hours of the day as one array of 24, hour 0 first; the format says its version.
  EXPECT_EQ(hours["format_version"], 2);
  const auto& byHour = hours["hours"][0]["by_hour"];
  ASSERT_TRUE(byHour.is_array());
  ASSERT_EQ(byHour.size(), 24u);
  EXPECT_EQ(byHour[2], 2);
  EXPECT_EQ(byHour[23], 1);
  EXPECT_FALSE(hours["hours"][0].contains("h02"));
  EXPECT_EQ(hours["totals"]["by_hour"].size(), 24u);
  EXPECT_EQ(hours["totals"]["calls"], 4);
}

TEST(ReportFormatsTest, TextHeaderAndBoxedTable) {
  TextStyle ascii{true, base::Charset::Ascii};
  ViewRequest wide = View("nodes");
  wide.wide = true;
  EXPECT_EQ(Write("text", wide, ascii),
            "Host:        /srv/bbs/ODAX\n"
            "Period:      2026-12-20 to 2026-12-22 (3 days)\n"
            "Files read:  netlog26.353 to netlog26.354, network.log (in C:\\ODAX\\DATA)\n"
            "No day file: 2026-12-22\n"
            "Undated records: 1\n"
            "\n"
            "+-----+----------+----------+-----+------+------+-------+-------+---------+----------"
            "+------+-------+----------+\n"
            "| Node|First call|Last call |Calls|Failed|Fail %|kB sent|kB recd|Connect s|Outbound s"
            "|Cost %|Net CPS|Max packet|\n"
            "+-----+----------+----------+-----+------+------+-------+-------+---------+----------"
            "+------+-------+----------+\n"
            "|   12|2026-12-20|2026-12-21|    3|     1|  33.3|    2.0|    0.5|       60|        30"
            "|  50.0|   42.7|      4096|\n"
            "|   45|2026-12-21|2026-12-21|    1|     0|   0.0|    1.2|    0.0|        0|         0"
            "|     -|      -|         -|\n"
            "+-----+----------+----------+-----+------+------+-------+-------+---------+----------"
            "+------+-------+----------+\n"
            "|Total|2026-12-20|2026-12-21|    4|     1|  25.0|    3.2|    0.5|       60|        30"
            "|  50.0|   64.0|         -|\n"
            "+-----+----------+----------+-----+------+------+-------+-------+---------+----------"
            "+------+-------+----------+\n");
  // Plain: no box, columns two blanks apart; UTF-8 boxes.
  const std::string plain = Write("text", View("failures"), {false, base::Charset::Utf8});
  EXPECT_NE(plain.find("\n Node  Calls  Failed  No Send OK"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nTotal      3       1"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("│"), std::string::npos);
  EXPECT_NE(Write("text", View("days"), {true, base::Charset::Utf8}).find("│2026-12-22│none    │"),
            std::string::npos);
}

std::size_t Columns(std::string_view line) {
  std::size_t count = 0;
  for (char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(ReportFormatsTest, EveryViewFitsEightyColumnsAsText) {
  ViewRequest perNode = View("days");
  perNode.nodes = {12};
  ViewRequest wide = View("nodes");
  wide.wide = true;
  for (const TextStyle& style :
       {TextStyle{true, base::Charset::Utf8}, TextStyle{false, base::Charset::Utf8},
        TextStyle{true, base::Charset::Ascii}}) {
    for (const ViewRequest& request :
         {View("nodes"), View("failures"), View("days"), perNode, View("hours")}) {
      const std::string text = Write("text", request, style);
      std::size_t widest = 0;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        widest = std::max(widest, Columns(std::string_view(text).substr(at, end - at)));
        at = end + 1;
      }
      EXPECT_LE(widest, 80u) << text;
    }
  }
  // The nodes view leaves out first call, connect and outbound seconds and max packet, which
  // --wide shows.
  const std::string narrow = Write("text", View("nodes"));
  EXPECT_NE(narrow.find("\n Node  Last call   Calls  Failed  Fail %  kB sent  kB recd  Cost %  "
                        "Net CPS\n"),
            std::string::npos)
      << narrow;
  EXPECT_NE(narrow.find("\n   12  2026-12-21      3       1    33.3      2.0      0.5    50.0     "
                        "42.7\n"),
            std::string::npos)
      << narrow;
  for (const char* heading : {"First call", "Connect s", "Outbound s", "Max packet"}) {
    EXPECT_EQ(narrow.find(heading), std::string::npos) << heading;
    EXPECT_NE(Write("text", wide).find(heading), std::string::npos) << heading;
  }
  const std::string grid = Write("text", View("hours"), {true, base::Charset::Ascii});
  // Node 12: two calls at 2 o'clock (the busiest cell), one (half of it) at 23 o'clock.
  EXPECT_NE(grid.find("|   12|    ##" + std::string(40, ' ') + "::|      0|    3|"),
            std::string::npos)
      << grid;
  EXPECT_NE(grid.find("|   45|" + std::string(48, ' ') + "|      1|    1|"), std::string::npos)
      << grid;
}

TEST(ReportFormatsTest, TheHealthViewFitsEightyColumnsAsText) {
  // Node 12 failed every call, after none before: two reasons, too long for one line; many days
  // without a file or a call.
  ReportResults results = Sample();
  results.nodes[0].calls = 7;
  results.nodes[0].failures = 7;
  NodeRow before = results.nodes[0];
  before.calls = 9;
  before.failures = 0;
  results.previous = PreviousResults{{D("2026-12-17"), D("2026-12-19")}, {before}, before};
  results.header.daysWithoutFile.clear();
  for (int day = 1; day <= 19; ++day) {
    results.header.daysWithoutFile.push_back(
        Date{std::chrono::sys_days{D("2026-11-30")} + std::chrono::days{day}});
  }
  const ViewRequest health = View("health");
  for (const TextStyle& style :
       {TextStyle{true, base::Charset::Utf8}, TextStyle{false, base::Charset::Ascii}}) {
    const std::string text = FindFormat("text")->write(results, health, style);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      EXPECT_LE(Columns(std::string_view(text).substr(at, end - at)), 80u) << text;
      at = end + 1;
    }
  }
  // Every reason and day is there, wrapped; the rules' columns and the counts before are left
  // to --wide.
  const std::string text = FindFormat("text")->write(results, health, {});
  EXPECT_NE(text.find("\n  Node 12: failure rate 100.0% (7 of 7 calls);\n"
                      "    failure rate up from 0.0% to 100.0% on the period before\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("\nDays with neither a day file nor a call: 2026-12-01 2026-12-02 2026-12-03\n"
                "  2026-12-04 2026-12-05 2026-12-06 2026-12-07 2026-12-08 2026-12-09 "
                "2026-12-10\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("2026-12-19\n"), std::string::npos);
  ViewRequest wide = health;
  wide.wide = true;
  for (const char* heading : {"Failed", "Silent", "Failing", "Worse"}) {
    EXPECT_EQ(text.find(heading), std::string::npos) << heading;
    EXPECT_NE(FindFormat("text")->write(results, wide, {}).find(heading), std::string::npos)
        << heading;
  }
}

TEST(ReportFormatsTest, SortTopAndReverse) {
  auto nodes = [](const ViewTable& table) {
    std::vector<int64_t> shown;
    for (const auto& row : table.rows) shown.push_back(std::get<int64_t>(row[0]));
    return shown;
  };
  ViewRequest request = View("nodes");
  EXPECT_EQ(nodes(BuildViewTable(Sample(), request)), (std::vector<int64_t>{12, 45}));
  request.sort = "kb_sent";
  EXPECT_EQ(nodes(BuildViewTable(Sample(), request)), (std::vector<int64_t>{12, 45}));
  request.reverse = true;
  EXPECT_EQ(nodes(BuildViewTable(Sample(), request)), (std::vector<int64_t>{45, 12}));
  request.sort = "net_cps";  // empty for node 45: last either way
  EXPECT_EQ(nodes(BuildViewTable(Sample(), request)), (std::vector<int64_t>{12, 45}));
  request.reverse = false;
  request.sort = "node";
  request.top = 1;
  const ViewTable top = BuildViewTable(Sample(), request);
  EXPECT_EQ(nodes(top), (std::vector<int64_t>{12}));
  EXPECT_EQ(std::get<int64_t>((*top.totals)[3]), 4);  // the totals still cover every node
}

TEST(ReportFormatsTest, TopWithoutSortKeepsTheBusiestRowsInTheViewsOrder) {
  ReportResults results = Sample();
  NodeRow quiet;  // the lowest number, the fewest calls
  quiet.node = 3;
  quiet.calls = 1;
  NodeRow busy;  // as many calls as node 12, more kB
  busy.node = 99;
  busy.calls = 3;
  busy.kbSent = 50.0;
  results.nodes = {quiet, results.nodes[0], results.nodes[1], busy};
  auto nodes = [&](const ViewRequest& request) {
    std::vector<int64_t> shown;
    for (const auto& row : BuildViewTable(results, request).rows) {
      shown.push_back(std::get<int64_t>(row[0]));
    }
    return shown;
  };
  ViewRequest request = View("nodes");
  request.top = 2;
  EXPECT_EQ(nodes(request), (std::vector<int64_t>{12, 99}));
  request.top = 3;  // node 45 and node 3 have a call each; 45 sent more
  EXPECT_EQ(nodes(request), (std::vector<int64_t>{12, 45, 99}));
  request.reverse = true;
  EXPECT_EQ(nodes(request), (std::vector<int64_t>{99, 45, 12}));
  // The hours view ranks by its calls column too: node 12 has three, node 45 one.
  ViewRequest hours = View("hours");
  hours.top = 1;
  EXPECT_EQ(std::get<int64_t>(BuildViewTable(Sample(), hours).rows.at(0)[0]), 12);
}

// Figures from a host's files can be as large as a line holds: the totals of every view hold at
// the largest value instead of wrapping round to a negative one.
TEST(ReportFormatsTest, TotalsHoldAtTheLargestFigureInsteadOfWrapping) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  ReportResults results = Sample();
  results.days[0].figures.connectSeconds = kMax;  // a connect time of 99999999999999999999
  results.days[1].figures.connectSeconds = 61;
  results.days[0].figures.calls = kMax;
  results.failures.push_back(results.failures[0]);
  results.failures[0].failures = kMax;
  results.failures[0].noConnectTime = kMax;
  results.hours[0].calls[2] = kMax;
  results.hours[1].calls[2] = 5;
  const auto total = [&](const std::string& view, const std::string& column) {
    const ViewTable table = BuildViewTable(results, View(view));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (table.columns[i].name == column) return std::get<int64_t>((*table.totals)[i]);
    }
    return int64_t{0};
  };
  EXPECT_EQ(total("days", "connect_seconds"), kMax);
  EXPECT_EQ(total("days", "calls"), kMax);
  EXPECT_EQ(total("failures", "failures"), kMax);
  EXPECT_EQ(total("failures", "no_connect_time"), kMax);
  EXPECT_EQ(total("hours", "h02"), kMax);
  EXPECT_EQ(total("hours", "calls"), kMax);
  const ViewTable hours = BuildViewTable(results, View("hours"));
  EXPECT_EQ(std::get<int64_t>(hours.rows[0].back()), kMax);  // node 12's own calls
}

// "Sending 1e100" in a log: a figure of a hundred digits is shown whole, in the exponent form,
// in the text, CSV and the page alike, and the ordinary figures stay as they were.
TEST(ReportFormatsTest, AHugeFigureTakesTheExponentFormInEveryFormat) {
  ReportResults results = Sample();
  results.nodes[0].kbSent = 1e100 / 1024.0;
  results.totals.kbSent = 1e100 / 1024.0;
  const std::string text = FindFormat("text")->write(results, View("nodes"), {});
  EXPECT_NE(text.find("  9.8e+96  "), std::string::npos) << text;
  EXPECT_NE(text.find("  1.2  "), std::string::npos) << text;  // node 45's 1.25 kB
  const std::string csv = FindFormat("csv")->write(results, View("nodes"), {});
  EXPECT_NE(csv.find(",9.765625e+96,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",1.25,"), std::string::npos) << csv;
  const std::string page = FindFormat("html")->write(results, View("nodes"), {});
  EXPECT_NE(page.find("<td>9.8e+96</td>"), std::string::npos);
  EXPECT_EQ(page.find("00000000000000000000"), std::string::npos);
}

// The calls view's kilobytes are written without the general search where it can be done: the
// same text as std::to_chars gives, for every multiple of 1/1024 up to 128, for a spread of them
// up to 2^32 (across where the short form stops, 2^22, and where the exponent form may be the
// shorter, 100000), and for what takes the general search.
TEST(ReportFormatsTest, TheShortestTextIsToCharsText) {
  auto check = [](double value) {
    char expected[kShortestTextSize];
    char got[kShortestTextSize];
    const std::string_view wanted(expected,
                                  std::to_chars(expected, expected + sizeof expected, value).ptr);
    ASSERT_EQ(std::string_view(got, ShortestText(value, got)), wanted) << wanted;
  };
  for (uint64_t units = 0; units < (uint64_t{1} << 17); ++units) {
    check(static_cast<double>(units) / 1024.0);
  }
  for (uint64_t units = 0; units < (uint64_t{1} << 42); units += 43980469) {
    check(static_cast<double>(units) / 1024.0);
    check(static_cast<double>(units >> 10));
  }
  for (const double value :
       {-0.0, -1.5, 4194304.0 - 1.0 / 1024, 4194304.0, 4194304.5, 99999.0, 100000.0, 1e100, 0.1,
        1.0 / 3, 5e-324, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    check(value);
  }
}

// A figure of the text and the page is written from its exact decimals where it is a whole
// number of 1/1024ths: the same text as the general form (std::to_chars in fixed form, no "-0"),
// for every multiple of 1/1024 up to 128 (every tie of one to three decimals among them), for a
// spread of them up to where the short way stops (2^30), either sign, and for what takes the
// general form.
TEST(ReportFormatsTest, AFigureIsWrittenAsToCharsWritesIt) {
  auto check = [](double value, int decimals) {
    std::string wanted;
    if (std::isfinite(value)) {
      char text[512];
      const double shown = value == 0.0 ? 0.0 : value;
      const auto form = std::fabs(shown) < kLargestFixedFigure ? std::chars_format::fixed
                                                               : std::chars_format::scientific;
      wanted.assign(text, std::to_chars(text, text + sizeof text, shown, form, decimals).ptr);
      if (wanted.find_first_not_of("-0.") == std::string::npos && wanted.front() == '-') {
        wanted.erase(0, 1);
      }
    }
    ASSERT_EQ(FigureText(value, decimals), wanted) << value << " to " << decimals;
  };
  for (const int decimals : {0, 1, 2, 3, 10}) {
    for (int64_t units = -(int64_t{1} << 17); units < (int64_t{1} << 17); ++units) {
      check(static_cast<double>(units) / 1024.0, decimals);
    }
    for (uint64_t units = 0; units < (uint64_t{1} << 41); units += 4398046481) {
      check(static_cast<double>(units) / 1024.0, decimals);
      check(-static_cast<double>(units) / 1024.0, decimals);
    }
  }
  for (const double value :
       {-0.0, 1073741824.0, 1073741823.5, -1073741824.0, 1e15, 1e100, 0.1, 1.0 / 3, -0.04, 5e-324,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    for (const int decimals : {0, 1, 11, 17}) check(value, decimals);
  }
}

TEST(ReportFormatsTest, ADateIsWrittenYearMonthDay) {
  for (int year = 0; year <= 9999; year += 7) {
    for (const unsigned month : {1u, 9u, 10u, 12u}) {
      for (const unsigned day : {1u, 9u, 10u, 31u}) {
        const Date date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
        char wanted[16];
        std::snprintf(wanted, sizeof wanted, "%04d-%02u-%02u", year, month, day);
        ASSERT_EQ(IsoDate(date), wanted);
      }
    }
  }
  EXPECT_EQ(IsoDate(Date{std::chrono::year{2026}, std::chrono::December, std::chrono::day{24}}),
            "2026-12-24");
  EXPECT_EQ(IsoDate(Date{std::chrono::year{-1}, std::chrono::May, std::chrono::day{2}}),
            "-001-05-02");
  EXPECT_EQ(IsoDate(Date{std::chrono::year{12026}, std::chrono::May, std::chrono::day{2}}),
            "12026-05-02");
}

// A call as a row of the calls view in CSV and TSV, with a file name of a usual length and one
// longer than a row's room for it: every field in its place, the file quoted where CSV needs it.
TEST(ReportFormatsTest, ACallIsOneDelimitedRowHoweverLongItsFileName) {
  testing::TempDir dir;
  for (const std::size_t length : {std::size_t{8}, std::size_t{300}}) {
    const std::string name = "C:\\ODAX\\DATA\\" + std::string(length, 'n');
    const std::string file = name + ",\"x";
    CallRow row;
    row.date = D("2026-12-20");
    row.minute = 9 * 60 + 5;
    row.node = 12;
    row.kbSent = 1.5;
    row.failed = true;
    row.connectSeconds = 30;
    row.file = file;
    row.line = 7;
    for (const bool csv : {true, false}) {
      {
        ByteOutput out((dir / "calls").string());
        const std::unique_ptr<CallWriter> writer =
            MakeCallWriter(csv ? "csv" : "tsv", out, TextStyle{}, false);
        writer->Row(row);
        out.Commit();
      }
      const std::string expected =
          csv ? "2026-12-20,09:05,12,placed,1.5,,false,false,true,30,,\"" + name + ",\"\"x\",7\r\n"
              : "2026-12-20\t09:05\t12\tplaced\t1.5\t\tfalse\tfalse\ttrue\t30\t\t" + file + "\t7\n";
      EXPECT_EQ(testing::ReadFile(dir / "calls"), expected) << length << (csv ? " csv" : " tsv");
    }
  }
}

TEST(ReportFormatsTest, EveryFormatHasAWriter) {
  for (const char* name : {"text", "csv", "tsv", "json", "html"}) {
    ASSERT_NE(FindFormat(name), nullptr) << name;
    EXPECT_FALSE(FindFormat(name)->write(Sample(), View("days"), {}).empty());
  }
  EXPECT_EQ(FindFormat("xml"), nullptr);
}

}  // namespace
}  // namespace tresk::report_command
