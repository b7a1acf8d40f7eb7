#include "report_command/html_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report_command/html_chart_drawing.h"
#include "report_command/html_escape.h"
#include "report_command/html_figures.h"
#include "report_fixture.h"

namespace tresk::report_command {
namespace {

std::string PageOf(const ReportResults& results) {
  std::ostringstream out;
  WriteHtmlReport(results, HealthLimits{}, out);
  return out.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The part of the page from the first occurrence of `from` to the next `to` after it.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t start = page.find(from);
  if (start == std::string::npos) return "";
  return page.substr(start, page.find(to, start) - start);
}

// Every text that stands between `before` and the next `after`.
std::vector<std::string> Values(const std::string& text, const std::string& before,
                                const std::string& after) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(before); at != std::string::npos;
       at = text.find(before, at + 1)) {
    const std::size_t start = at + before.size();
    found.push_back(text.substr(start, text.find(after, start) - start));
  }
  return found;
}

TEST(HtmlEscapeTest, MarkupQuotesAndBadBytesBecomeText) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
      {"it's & more", "it&#39;s &amp; more"},
      {"&amp;", "&amp;amp;"},
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA1",
       "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA1"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong "<"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
      {std::string("a\0b\x1B\x7F", 5),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC2\x85", "\xEF\xBF\xBD"},  // a C1 control
      {"tab\there\nnext", "tab\there\nnext"},
  };
  for (const auto& one : cases) EXPECT_EQ(EscapeHtml(one.text), one.escaped) << one.text;
}

TEST(HtmlFiguresTest, FiguresAndScales) {
  EXPECT_EQ(Fixed(12.25, 1), "12.2");
  EXPECT_EQ(Fixed(-0.04, 1), "0.0");
  EXPECT_EQ(Fixed(1.0 / 0.0, 1), "\xE2\x80\x93");
  EXPECT_EQ(Percent(std::nullopt), "\xE2\x80\x93");
  EXPECT_EQ(Percent(100.0 / 3.0), "33.3%");
  EXPECT_EQ(Duration(3723), "1:02:03");
  EXPECT_EQ(Duration(0), "0:00:00");
  EXPECT_EQ(SortKey(std::nullopt), "");
  EXPECT_EQ(SortKey(0.1), "0.1");
  EXPECT_EQ(IsoDate(testing::FixtureDate(1)), "2026-12-01");
  EXPECT_EQ(WeekdayName(testing::FixtureDate(22)), "Tue");
  const struct {
    double value;
    double ceiling;
  } scales[] = {{0.0, 1.0},   {-3.0, 1.0},   {0.3, 0.3},         {1.0, 1.0},
                {1.1, 1.5},   {2.2, 2.5},    {7.0, 8.0},         {40.0, 40.0},
                {51.0, 60.0}, {81.0, 100.0}, {99999.0, 100000.0}};
  for (const auto& one : scales) EXPECT_DOUBLE_EQ(NiceCeiling(one.value), one.ceiling) << one.value;
  // A scale's label stays short enough for the chart's axis, however large the figures.
  const struct {
    double value;
    const char* label;
  } labels[] = {{0.25, "0.25"},         {2.5, "2.5"},       {40.0, "40"},
                {8000000.0, "8000000"}, {1.5e7, "1.5e+07"}, {1e100, "1e+100"}};
  for (const auto& one : labels) EXPECT_EQ(html::ScaleLabel(one.value), one.label) << one.value;
}

TEST(HtmlWriterTest, TextFromTheHostNeverBecomesMarkup) {
  const std::string page = PageOf(testing::FixtureResults());
  EXPECT_EQ(Count(page, "<script"), 1u);
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(page.find(testing::kHostileHost), std::string::npos);
  for (const std::string& file : testing::kHostileFiles) {
    EXPECT_EQ(page.find(file), std::string::npos) << file;
  }
  const std::string host =
      "/srv/&lt;script&gt;alert(&quot;host&quot;)&lt;/script&gt;&#39;&amp;amp;";
  EXPECT_NE(page.find("<title>Links of " + host + ", 2026-12-15 to 2026-12-22</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"host\">" + host + "</span>"), std::string::npos);
  EXPECT_NE(page.find("<li>DATA/&quot;&gt;&lt;img src=x onerror=alert(2)&gt;.2</li>"),
            std::string::npos);
  EXPECT_NE(page.find("<li>DATA/it&#39;s \xEF\xBF\xBD.LOG</li>"), std::string::npos);
  // A failed call's lines: markup as text, a control sequence's bytes and a byte that is not
  // UTF-8 as U+FFFD.
  EXPECT_NE(page.find("\n09:05  Dialling &lt;script&gt;alert(&quot;log 45&quot;)&lt;/script&gt; "
                      "\xEF\xBF\xBD]2;OWNED\xEF\xBF\xBD \xEF\xBF\xBD&amp;amp;\n"),
            std::string::npos);
  EXPECT_EQ(page.find('\xFF'), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
}

TEST(HtmlWriterTest, ThePageFetchesNothing) {
  const std::string page = PageOf(testing::FixtureResults());
  for (const char* outside : {"http:", "https:", "//", "src=", "url(", "@import", "<link"}) {
    const std::string body = page.substr(page.find("</style>"));
    EXPECT_EQ(Count(body, outside), outside == std::string("src=") ? 1u : 0u) << outside;
  }
  EXPECT_EQ(Count(page, "<img"), 0u);  // the one "src=" is the escaped file name's
  for (const std::string& target : Values(page, "href=\"", "\"")) {
    EXPECT_EQ(target.front(), '#') << target;
  }
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'; script-src "
                      "'sha256-"),
            std::string::npos);
}

TEST(HtmlWriterTest, ChartsAndTablesShowTheResults) {
  const ReportResults results = testing::FixtureResults();
  const std::string page = PageOf(results);

  // Top nodes by volume, the rest as "other"; a day's kB sent and received are a bar each.
  const std::string traffic = Between(page, "<section id=\"traffic\">", "</section>");
  std::vector<std::string> series;
  for (const std::string& path : Values(traffic, "<path class=\"series", ">")) {
    const std::string name = Values(path, "data-series=\"", "\"").at(0);
    series.push_back(name + " " + std::to_string(Count(path, "M")));
  }
  EXPECT_EQ(series, (std::vector<std::string>{"node 12 8", "node 118 4", "node 45 2", "node 301 2",
                                              "node 302 2", "node 7 2", "other (2 nodes) 2"}));
  EXPECT_EQ(Count(traffic, "<rect x="), results.days.size());
  EXPECT_NE(traffic.find("<title>2026-12-19 (Sat), no day file\n1 call, 0 failed\nsent 40.0 kB, "
                         "received 9.0 kB\nnode 12: 40.0 / 9.0 kB</title>"),
            std::string::npos);
  EXPECT_NE(traffic.find("<title>2026-12-16 (Wed), no day file\nno calls</title>"),
            std::string::npos);
  // kB scale 40: node 12's 30 kB sent on the first day rise 75 units from the baseline at 105.
  EXPECT_NE(traffic.find("d=\"M1 30h8v75h-8zM1 105h8v20h-8z"), std::string::npos);

  const std::string failures = Between(page, "<section id=\"failures\">", "</section>");
  EXPECT_EQ(Values(failures, "<span class=\"who\">node ", "</span>"),
            (std::vector<std::string>{"500", "7", "300", "45", "12", "118", "301", "302"}));
  EXPECT_NE(failures.find("title=\"node 300: 1 of 2 calls failed (50.0%)&#10;no &quot;Send "
                          "OK&quot;: 0&#10;no &quot;Receive OK&quot;: 0&#10;neither: 1&#10;no "
                          "connect time: 1&#10;last failure: 2026-12-18\""),
            std::string::npos);

  const std::string hours = Between(page, "<section id=\"hours\">", "</section>");
  EXPECT_EQ(Count(hours, "<td"), results.hours.size() * 25);
  EXPECT_NE(hours.find("<tr><th scope=\"row\">12</th><td></td><td></td><td></td><td></td><td>"
                       "</td><td></td><td></td><td></td><td></td><td class=\"q5\">4</td>"),
            std::string::npos);
  EXPECT_NE(hours.find("<td class=\"notime q2\">1</td>"), std::string::npos);

  const std::string nodes = Between(page, "<section id=\"nodes\">", "</section>");
  EXPECT_EQ(
      Values(nodes, "<tr><th scope=\"row\">", "</th>"),
      (std::vector<std::string>{"7", "12", "45", "118", "300", "301", "302", "500", "Total"}));
  EXPECT_NE(nodes.find("<tr><th scope=\"row\">45</th><td>2026-12-15</td><td>2026-12-20</td>"
                       "<td>3</td><td>1</td><td data-v=\"33.33333333333333\">33.3%</td>"
                       "<td>4.0</td><td>16.6</td>"
                       "<td data-v=\"110\">0:01:50</td><td data-v=\"0\">0:00:00</td>"
                       "<td data-v=\"0\">0.0%</td><td data-v=\"191.76727272727274\">191.8</td>"),
            std::string::npos);
}

TEST(HtmlWriterTest, APeriodWithoutCallsStillMakesAPage) {
  ReportResults results = testing::FixtureResults({}, 1, 3, {1, 2, 3});
  std::string page = PageOf(results);
  EXPECT_EQ(Count(page, "No calls in this period."), 3u);
  EXPECT_EQ(Count(page, "<path class=\"series"), 0u);
  EXPECT_NE(page.find("<dt>Days without a file</dt><dd>2026-12-01 to 2026-12-03 (3 days)</dd>"),
            std::string::npos);
  EXPECT_NE(page.find("</html>\n"), std::string::npos);

  results.days.clear();
  results.header.files.clear();
  page = PageOf(results);
  EXPECT_NE(page.find("The period has no days."), std::string::npos);
  EXPECT_NE(page.find("<dt>Files read</dt><dd>none</dd>"), std::string::npos);
}

TEST(HtmlWriterTest, ALargeHostsChartsShowTheWorstAndTheBusiest) {
  // Node n calls n times; every third node fails once.
  std::vector<testing::FixtureCall> calls;
  for (int node = 1; node <= 45; ++node) {
    for (int call = 0; call < node; ++call) {
      const bool failed = call == 0 && node % 3 == 0;
      calls.push_back({15, node, call % 24, 1.0, 1.0, 10, false,
                       failed ? testing::Failure::kNoSendOk : testing::Failure::kNone});
    }
  }
  const std::string page = PageOf(testing::FixtureResults(calls, 15, 15, {}));

  const std::string failures = Between(page, "<section id=\"failures\">", "</section>");
  const std::vector<std::string> bars = Values(failures, "<span class=\"who\">node ", "</span>");
  ASSERT_EQ(bars.size(), 40u);
  EXPECT_EQ(bars.front(), "6");  // 1 of 6 failed
  EXPECT_EQ(bars[13], "45");     // the last of the fourteen ranked by rate
  EXPECT_EQ(bars[14], "3");      // 1 of 3: too few calls to rank
  EXPECT_EQ(bars.back(), "37");  // then 25 of the others by node: 1, 2, 4, 5, 7, ...
  EXPECT_NE(failures.find("The 40 worst of 45 nodes"), std::string::npos);
  EXPECT_EQ(Count(Between(failures, "<table", "</table>"), "<tr><th scope=\"row\">"), 15u);

  const std::string hours = Between(page, "<section id=\"hours\">", "</section>");
  const std::vector<std::string> rows = Values(hours, "<tr><th scope=\"row\">", "</th>");
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows.front(), "6");  // nodes 1 to 5 have the fewest calls
  EXPECT_EQ(rows.back(), "45");
  // The others' 15 calls: hours 0 to 4 hold 5, 4, 3, 2 and 1 of them, past the busiest named
  // cell (2 calls) from hour 0 to 2.
  EXPECT_NE(hours.find("<tr class=\"others\"><th scope=\"row\">5 others</th><td class=\"q5\">5"
                       "</td><td class=\"q5\">4</td><td class=\"q5\">3</td><td class=\"q5\">2"
                       "</td><td class=\"q3\">1</td><td></td>"),
            std::string::npos);
  EXPECT_EQ(Count(Between(page, "<section id=\"nodes\">", "</section>"), "<tr><th scope"), 46u);
}

TEST(HtmlWriterTest, TheFailureChartRanksByRateOnlyNodesOfEnoughCalls) {
  struct Node {
    int64_t node;
    int calls;
    int failed;
  };
  // In the order the chart gives: ranked by rate, then failed calls; of fewer than 5 calls, by
  // failed calls, then rate; then those without a failed call, by node.
  const std::vector<Node> nodes = {{10, 10, 10}, {20, 126, 42}, {30, 15, 5}, {40, 4, 2},
                                   {60, 1, 1},   {50, 3, 1},    {5, 50, 0},  {80, 2, 0}};
  std::vector<testing::FixtureCall> calls;
  for (const Node& node : nodes) {
    for (int call = 0; call < node.calls; ++call) {
      calls.push_back({15, node.node, 9, 1.0, 1.0, 10, false,
                       call < node.failed ? testing::Failure::kNoSendOk : testing::Failure::kNone});
    }
  }
  const std::string page = PageOf(testing::FixtureResults(calls, 15, 15, {}));
  const std::string failures = Between(page, "<section id=\"failures\">", "</section>");
  EXPECT_EQ(Values(failures, "<span class=\"who\">node ", "</span>"),
            (std::vector<std::string>{"10", "20", "30", "40", "60", "50", "5", "80"}));
  EXPECT_EQ(Values(failures, "<span class=\"of\">", "</span>"),
            (std::vector<std::string>{"10 of 10 calls", "42 of 126 calls", "5 of 15 calls",
                                      "2 of 4 calls", "1 of 1 call", "1 of 3 calls",
                                      "0 of 50 calls", "0 of 2 calls"}));
  // Each group in a list of its own, the later ones under a heading.
  EXPECT_EQ(Count(failures, "<ol class=\"rates\">"), 3u);
  EXPECT_NE(failures.find("<p class=\"group\">Fewer than 5 calls: too few to rank by rate, so "
                          "by failed calls</p>\n<ol class=\"rates\">\n<li title=\"node 40:"),
            std::string::npos);
  EXPECT_NE(failures.find("<p class=\"group\">No failed call</p>\n<ol class=\"rates\">\n"
                          "<li title=\"node 5:"),
            std::string::npos);
}

TEST(HtmlWriterTest, TheLinksThatNeedAttentionComeFirst) {
  // The fixture's nodes 7, 300 and 600 have had no completed call in the last three days of
  // the period; node 45's failure rate rose from 0% to 33.3%.
  std::string page = PageOf(testing::FixtureResults());
  std::string attention = Between(page, "<section id=\"attention\">", "</section>");
  EXPECT_LT(page.find("<section id=\"attention\">"), page.find("<section id=\"traffic\">"));
  EXPECT_NE(page.find("<nav><a href=\"#attention\">Needs attention</a>"), std::string::npos);
  EXPECT_EQ(Values(attention, "<tr><th scope=\"row\">", "</th>"),
            (std::vector<std::string>{"7", "45", "300", "600"}));
  EXPECT_NE(attention.find("<tr><th scope=\"row\">45</th><td class=\"why\">failure rate up from "
                           "0.0% to 33.3% on the period before</td><td>3</td>"),
            std::string::npos);
  EXPECT_NE(attention.find("<tr><th scope=\"row\">600</th><td class=\"why\">no completed call "
                           "for 12 days</td><td>0</td>"),
            std::string::npos);
  EXPECT_NE(attention.find("on the period before (2026-12-08 to 2026-12-14)."), std::string::npos);
  EXPECT_NE(attention.find("<p>Days with neither a day file nor a call: 2026-12-16 (1 day).</p>"),
            std::string::npos);

  // The limits asked for (--view health --max-failure-rate 30) are the page's too.
  HealthLimits limits;
  limits.maxFailureRate = 30.0;
  std::ostringstream out;
  WriteHtmlReport(testing::FixtureResults(), limits, out);
  attention = Between(out.str(), "<section id=\"attention\">", "</section>");
  EXPECT_NE(attention.find("a failure rate of 30% or more"), std::string::npos);
  EXPECT_NE(attention.find("failure rate 33.3% (1 of 3 calls); failure rate up from"),
            std::string::npos);

  // A day of calls of which none failed, without a period before: nothing needs attention.
  std::vector<testing::FixtureCall> calls;
  for (int node = 1; node <= 3; ++node) calls.push_back({15, node, 9, 1.0, 1.0, 10, false});
  page = PageOf(testing::FixtureResults(calls, 15, 15, {}));
  EXPECT_EQ(page.find("<section id=\"attention\">"), std::string::npos);
  EXPECT_EQ(page.find("href=\"#attention\""), std::string::npos);
}

TEST(HtmlWriterTest, AYearOfABusyHostStaysSmall) {
  const std::string page = PageOf(testing::FixtureYear(30));
  // About 400 kB of charts and tables, and 80 kB of the latest 200 failed calls with their lines.
  EXPECT_LT(page.size(), 500u * 1024u);
  // Six nodes and "other", and the six again on a scale of their own: "other" outweighs them.
  EXPECT_EQ(Count(page, "<path class=\"series"), 13u);
}

}  // namespace
}  // namespace tresk::report_command
