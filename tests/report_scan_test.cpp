// The report mode's one pass over a host's files: the same figures as the classic table, each
// call once, calls by their own date, failures by kind, hours.

#include "report_command/report_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "analysis/node_table.h"
#include "classic/day_window.h"
#include "classic/scan_day_files.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/read_only_files.h"
#include "platform/screen.h"
#include "report_command/call_scan.h"
#include "report_command/format_writers.h"
#include "report_command/period.h"
#include "report_command/record_reading.h"
#include "report_command/view_fold.h"
#include "test_support.h"

namespace tresk::report_command {
namespace {

Date D(const char* iso) {
  return *ParseIsoDate(iso);
}

std::string HostDate(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

struct CallShape {
  std::string time = "10:00";  // the columns the assembler drops
  bool sendOk = true;
  bool receiveOk = true;
  bool answering = false;
  std::string connect = "30";  // empty: no "Connect Time"
  std::string packet;          // empty: no "Max Packet"
  int64_t sent = 2048;
  int64_t received = 512;
};

std::string Call(Date date, int64_t node, const CallShape& shape = {}) {
  const std::string t = shape.time;
  std::string call = t + "*" + HostDate(date) +
                     " 10:00:00 Network Transfer: " + (shape.answering ? "Answering" : "Calling") +
                     " @" + std::to_string(node) + "\r\n";
  call += t + "  Modem: ATZ OK\r\n";
  call += t + "  Sending " + std::to_string(shape.sent) + " bytes\r\n";
  if (shape.sendOk) call += t + "  Send OK\r\n";
  call += t + "  Received " + std::to_string(shape.received) + " bytes\r\n";
  if (shape.receiveOk) call += t + "  RECEIVE OK\r\n";
  if (!shape.packet.empty()) call += t + "  Remote says Max Packet: " + shape.packet + "\r\n";
  if (!shape.connect.empty()) call += t + "  Connect Time " + shape.connect + "\r\n";
  return call;
}

class NoScreen : public platform::ScreenRenderer {
 public:
  void Changed(const platform::Screen&) override {}
  void Finish(const platform::Screen&) override {}
};

// A host at <dir>/ODAX whose syspaths.cfg names C:\ODAX and C:\ODAX\DATA.
class ReportScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(data());
    std::string record = "C:\\ODAX";
    record.resize(80, ' ');
    record += "C:\\ODAX\\DATA";
    record.resize(360, ' ');
    testing::WriteFile(main() / "syspaths.cfg", record);
  }

  std::filesystem::path main() const { return dir_ / "ODAX"; }
  std::filesystem::path data() const { return dir_ / "ODAX" / "DATA"; }
  void Write(const std::string& name, const std::string& bytes) {
    testing::WriteFile(data() / name, bytes);
  }

  ReportResults Report(Date today, Period period, FoldOptions options = {},
                       const ScanPlan& plan = MachineScanPlan()) {
    options.period = period;
    platform::DosFileSystem files;
    const HostSources sources = FindHostSources(files, main().string(), today, period);
    return ScanHost(main().string(), sources, options, plan);
  }

  testing::TempDir dir_;
};

std::vector<std::string> Names(const std::vector<std::string>& files) {
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(file.substr(file.rfind('\\') + 1));
  return names;
}

const NodeRow* RowOf(const ReportResults& results, int64_t node) {
  for (const NodeRow& row : results.nodes) {
    if (row.node == node) return &row;
  }
  return nullptr;
}

TEST_F(ReportScanTest, NodesViewOfTheClassicWindowMatchesTheClassicTable) {
  // Day files that each hold one day's calls, as the archive makes them from daily logs; the
  // current log is the last day file's own source. Calls of many shapes, in random order.
  std::mt19937 random(1993);
  auto pick = [&](uint32_t n) { return random() % n; };
  const Date today = D("2026-12-22");
  std::string last;
  for (int back = 9; back >= 0; --back) {
    const Date day{std::chrono::sys_days{today} - std::chrono::days{back}};
    std::string file;
    for (int i = 0; i < 40; ++i) {
      CallShape shape;
      shape.sendOk = pick(10) != 0;
      shape.receiveOk = pick(10) != 0;
      shape.answering = pick(3) == 0;
      const char* connects[] = {"30", "2.5", "", "0", "1676", "12.5"};
      shape.connect = connects[pick(6)];
      if (pick(2) == 0) shape.packet = std::to_string(512 << pick(4));
      shape.sent = static_cast<int64_t>(pick(400000));
      shape.received = static_cast<int64_t>(pick(400000));
      const int64_t nodes[] = {7, 12, 45, 118, 300, 9999, 4000};
      file += Call(day, nodes[pick(7)], shape);
    }
    Write(DayFileNameOf(day), file);
    last = file;
  }
  Write("network.log", last);

  // The classic scan of the default window (DAYS=7) on 22 December 2026.
  platform::DosFileSystem files;
  session::HostSession host(files);
  files.MapDrive('C', dir_.path());
  host.trace().file =
      files.Open("C:\\ODAX\\TRACE.LOG", {platform::OpenMode::Output, platform::Access::Write}, 9);
  analysis::NodeTableRows NodeTable;
  {
    const testing::ScopedRenderer renderer(std::make_unique<NoScreen>());
    const classic::DayWindow window = classic::ComputeDayWindow("12-22-2026", 7);
    classic::ScreenProgress progress;
    NodeTable = classic::ScanDayFiles(host, "C:\\ODAX\\DATA", window, "12-22-2026", progress);
  }
  host.trace().file.Close();
  std::filesystem::remove(main() / "TRACE.LOG");

  const ReportResults results = Report(today, {D("2026-12-15"), today});
  std::size_t printed = 0;
  for (std::size_t i = 1; i <= NodeTable.nodeCount(); ++i) {
    const analysis::NodeStats& classic = NodeTable[i];
    if (classic.node < 1 || classic.node > 9999) continue;
    ++printed;
    const NodeRow* row = RowOf(results, classic.node);
    ASSERT_NE(row, nullptr) << classic.node;
    EXPECT_EQ(row->calls, classic.calls) << classic.node;
    EXPECT_EQ(row->failures, classic.failures) << classic.node;
    EXPECT_EQ(row->connectSeconds, classic.connectSeconds) << classic.node;
    EXPECT_EQ(row->outboundSeconds, classic.outboundSeconds) << classic.node;
    EXPECT_EQ(row->kbSent, classic.kbSent) << classic.node;
    EXPECT_EQ(row->kbReceived, classic.kbReceived) << classic.node;
    EXPECT_EQ(row->maxPacket.value_or(0), classic.maxPacket) << classic.node;
    EXPECT_EQ(HostDate(row->lastCall), classic.lastCall) << classic.node;
  }
  EXPECT_EQ(printed, 7u);
  EXPECT_EQ(results.nodes.size(), printed);
}

TEST_F(ReportScanTest, ALogArchivedAndGrownSinceIsCountedOnce) {
  const std::string archived = Call(D("2026-12-20"), 12) + Call(D("2026-12-20"), 45);
  Write("netlog26.353", archived);  // the copy an earlier classic run took of network.log
  Write("NETWORK.LOG", archived + Call(D("2026-12-21"), 12) + Call(D("2026-12-22"), 12));
  // Not archived yet: its day file (netlog26.351) does not exist.
  Write("netlog.1", Call(D("2026-12-18"), 45) + Call(D("2026-12-19"), 7));
  // An older day file of a log long gone.
  Write("netlog26.340", Call(D("2026-12-07"), 300));

  const ReportResults results = Report(D("2026-12-22"), {D("2026-12-01"), D("2026-12-22")});
  EXPECT_EQ(Names(results.header.files),
            (std::vector<std::string>{"netlog26.340", "netlog.1", "NETWORK.LOG"}));
  EXPECT_EQ(results.totals.calls, 7);
  ASSERT_NE(RowOf(results, 12), nullptr);
  EXPECT_EQ(RowOf(results, 12)->calls, 3);
  EXPECT_EQ(RowOf(results, 45)->calls, 2);
  EXPECT_EQ(RowOf(results, 7)->calls, 1);
  EXPECT_EQ(RowOf(results, 300)->calls, 1);
  // The day file is still there, read or not.
  EXPECT_TRUE(results.days[19].hasDayFile);  // 20 December
  EXPECT_FALSE(results.days[17].hasDayFile);

  // Once the log is rotated and archived again, the day file holds all of it: the same count.
  Write("netlog26.353", archived + Call(D("2026-12-21"), 12) + Call(D("2026-12-22"), 12));
  EXPECT_EQ(Report(D("2026-12-22"), {D("2026-12-01"), D("2026-12-22")}).totals.calls, 7);

  // A log that no longer begins with its day file's content (rewritten since the copy) is read
  // beside it.
  Write("NETWORK.LOG", Call(D("2026-12-20"), 118));
  const ReportResults rewritten = Report(D("2026-12-22"), {D("2026-12-01"), D("2026-12-22")});
  EXPECT_EQ(Names(rewritten.header.files),
            (std::vector<std::string>{"netlog26.340", "netlog.1", "netlog26.353", "NETWORK.LOG"}));
  EXPECT_EQ(rewritten.totals.calls, 8);
}

TEST_F(ReportScanTest, EachCallOnceHoweverTheDayFileWasJoined) {
  // Two logs whose first calls fall on 20 December, which a classic run joins into netlog26.353.
  auto at = [](const char* time) {
    CallShape shape;
    shape.time = time;
    return shape;
  };
  const std::string netlog1 =
      Call(D("2026-12-20"), 12, at("02:00")) + Call(D("2026-12-20"), 45, at("03:00"));
  const std::string before = Call(D("2026-12-20"), 12, at("15:00"));
  const std::string network = before + Call(D("2026-12-21"), 45, at("03:00"));
  const std::string gone = Call(D("2026-12-20"), 7, at("01:00"));
  struct Case {
    const char* what;
    std::string dayFile;
    int64_t calls;
  };
  const Case cases[] = {
      {"both joined", netlog1 + network, 4},
      {"joined before network.log grew", netlog1 + before, 4},
      {"joined while network.log wrote its first line", netlog1 + before.substr(0, 30), 4},
      {"only netlog.1 copied", netlog1, 4},
      {"a log gone since, then both", gone + netlog1 + network, 5},
      {"each copied alone, the last one winning", network, 4},
  };
  for (const Case& c : cases) {
    Write("netlog26.353", c.dayFile);
    Write("NETLOG.1", netlog1);
    Write("NETWORK.LOG", network);
    const ReportResults results = Report(D("2026-12-22"), {D("2026-12-01"), D("2026-12-22")});
    EXPECT_EQ(results.totals.calls, c.calls) << c.what;
    ASSERT_NE(RowOf(results, 45), nullptr) << c.what;
    EXPECT_EQ(RowOf(results, 45)->calls, 2) << c.what;
    // The calls' scan lists each of them once too, by readers or by the folding thread alone.
    CallScanOptions options;
    options.fold.period = {D("2026-12-01"), D("2026-12-22")};
    platform::DosFileSystem files;
    const HostSources sources =
        FindHostSources(files, main().string(), D("2026-12-22"), options.fold.period);
    for (unsigned readers : {0u, 2u}) {
      options.readers = readers;
      int64_t rows = 0;
      const ReportResults calls = ScanHostCalls(main().string(), sources, options,
                                                [&](CallRow&&, std::string_view) { ++rows; });
      EXPECT_EQ(rows, c.calls) << c.what << ", " << readers << " readers";
      EXPECT_EQ(calls.totals.calls, c.calls) << c.what << ", " << readers << " readers";
    }
  }
}

TEST_F(ReportScanTest, AFileReachesFromItsFirstToItsLastValidCallDate) {
  // The first call line's date does not exist, so the name it gives (the day file of a day the
  // date arithmetic makes of it) says nothing of the calls after it.
  const std::string log = "10:00*02-30-2026 Network Transfer @12\r\n" + Call(D("2026-03-01"), 12) +
                          Call(D("2026-03-01"), 45);
  const Period firstOfMarch{D("2026-03-01"), D("2026-03-01")};
  Write("NETWORK.LOG", log);
  EXPECT_EQ(Report(D("2026-03-05"), firstOfMarch).totals.calls, 2);
  std::filesystem::remove(data() / "NETWORK.LOG");
  Write("netlog26.062", log);  // named after a later day, as a classic run may have named it
  EXPECT_EQ(Report(D("2026-03-05"), firstOfMarch).totals.calls, 2);
  // Nor is it read for a period before its first valid call.
  EXPECT_EQ(Report(D("2026-03-05"), {D("2026-02-01"), D("2026-02-27")}).header.files.size(), 0u);
}

TEST_F(ReportScanTest, CallsCountByTheirOwnDateAcrossTheNewYear) {
  // One log of four days, archived under its first day.
  Write("netlog26.363", Call(D("2026-12-30"), 12) + Call(D("2026-12-31"), 12) +
                            Call(D("2027-01-01"), 45) + Call(D("2027-01-01"), 12));
  Write("netlog27.001", Call(D("2027-01-02"), 12));
  // Ten years before: its last call lies before the period, so it is not read, unless its end
  // says nothing (the text ends at a Ctrl-Z).
  Write("netlog16.001", Call(D("2016-01-02"), 12));
  Write("netlog16.002", Call(D("2016-01-03"), 12) + "\x1a" + Call(D("2016-01-03"), 12));

  const ReportResults results = Report(D("2027-01-02"), {D("2026-12-31"), D("2027-01-01")});
  EXPECT_EQ(Names(results.header.files),
            (std::vector<std::string>{"netlog16.002", "netlog26.363"}));
  ASSERT_EQ(results.nodes.size(), 2u);
  EXPECT_EQ(results.nodes[0].node, 12);
  EXPECT_EQ(results.nodes[0].calls, 2);
  EXPECT_EQ(results.nodes[0].firstCall, D("2026-12-31"));
  EXPECT_EQ(results.nodes[0].lastCall, D("2027-01-01"));
  EXPECT_EQ(results.nodes[1].node, 45);
  ASSERT_EQ(results.days.size(), 2u);
  EXPECT_EQ(results.days[0].figures.calls, 1);
  EXPECT_EQ(results.days[1].figures.calls, 2);
  // Their calls were read from the day file of 30 December: no day is without a file.
  EXPECT_TRUE(results.header.daysWithoutFile.empty());
  EXPECT_TRUE(results.header.daysOnlyInLogs.empty());

  const ReportResults both = Report(D("2027-01-02"), {D("2026-12-30"), D("2027-01-02")});
  EXPECT_EQ(both.totals.calls, 5);
  EXPECT_TRUE(both.header.daysWithoutFile.empty());
  EXPECT_TRUE(both.days[0].hasDayFile);
  EXPECT_FALSE(both.days[1].hasDayFile);
  EXPECT_TRUE(both.days[3].hasDayFile);
}

// Before its first classic run a host has no day file at all: the days whose calls are in the
// current logs are not "without a file" (which read as lost data), but shown apart; only the
// days with neither a day file nor a call are.
TEST_F(ReportScanTest, DaysWithoutAFileHoldNoCallAndDaysOfTheLogsOnlyAreApart) {
  Write("netlog26.350", Call(D("2026-12-16"), 12) + Call(D("2026-12-17"), 12));
  Write("NETLOG.1", Call(D("2026-12-19"), 45));
  Write("NETWORK.LOG", Call(D("2026-12-21"), 45) + Call(D("2026-12-21"), 7));
  const ReportResults results = Report(D("2026-12-22"), {D("2026-12-15"), D("2026-12-22")});
  EXPECT_EQ(results.header.daysWithoutFile, (std::vector<Date>{D("2026-12-15"), D("2026-12-18"),
                                                               D("2026-12-20"), D("2026-12-22")}));
  EXPECT_EQ(results.header.daysOnlyInLogs, (std::vector<Date>{D("2026-12-19"), D("2026-12-21")}));
  const std::string text = FindFormat("text")->write(results, {}, {});
  EXPECT_NE(text.find("\nNo day file: 2026-12-15, 2026-12-18, 2026-12-20, 2026-12-22\n"
                      "Logs only:   2026-12-19, 2026-12-21\n"),
            std::string::npos)
      << text;
  const std::string json = FindFormat("json")->write(results, {}, {});
  EXPECT_NE(json.find("\"days_only_in_logs\": [\n    \"2026-12-19\",\n    \"2026-12-21\"\n  ]"),
            std::string::npos)
      << json;
  const std::string page = FindFormat("html")->write(results, {}, {});
  EXPECT_NE(page.find("<dt>Days only in the logs</dt>"), std::string::npos);
}

TEST_F(ReportScanTest, TheNodesViewAloneGivesWhatTheFullFoldGivesIt) {
  // Days without a file and days of the logs only, failed calls, and nodes met in any order,
  // read by the folding thread alone and by readers beside it.
  CallShape failed;
  failed.receiveOk = false;
  CallShape bigPacket;
  bigPacket.packet = "4096";
  Write("netlog26.350",
        Call(D("2026-12-16"), 12) + Call(D("2026-12-16"), 300, failed) + Call(D("2026-12-17"), 12));
  Write("netlog26.352", Call(D("2026-12-18"), 7, bigPacket) + Call(D("2026-12-18"), 300));
  Write("NETLOG.1", Call(D("2026-12-19"), 45, failed));
  Write("NETWORK.LOG", Call(D("2026-12-21"), 45) + Call(D("2026-12-21"), 7));
  FoldOptions nodesOnly;
  nodesOnly.nodesOnly = true;
  const Period period{D("2026-12-15"), D("2026-12-22")};
  for (unsigned readers : {0u, 2u}) {
    const ReportResults full = Report(D("2026-12-22"), period, {}, MachineScanPlan(readers));
    const ReportResults nodes =
        Report(D("2026-12-22"), period, nodesOnly, MachineScanPlan(readers));
    EXPECT_TRUE(nodes.failures.empty());
    EXPECT_TRUE(nodes.hours.empty());
    for (const char* format : {"text", "csv", "json"}) {
      EXPECT_EQ(FindFormat(format)->write(full, {}, {}), FindFormat(format)->write(nodes, {}, {}))
          << format << ", " << readers << " readers";
    }
  }
}

TEST_F(ReportScanTest, FailuresByKindHoursAndRecordsWithoutADateOrNode) {
  const Date day = D("2026-12-20");
  CallShape noSend;
  noSend.sendOk = false;
  noSend.time = "23:59";
  CallShape noReceive;
  noReceive.receiveOk = false;
  noReceive.time = "07:30";
  CallShape neither;
  neither.sendOk = neither.receiveOk = false;
  neither.time = "  12 ";  // a counter, no time
  CallShape bare = neither;
  bare.connect = "";
  bare.time = "24:00";  // no hour of the day
  CallShape ok;
  ok.time = "07:05";
  // Lines before a file's first call are dropped at that call, as the classic scan does; in a
  // file without a call they make a record without a date.
  Write("netlog26.352", "09:00  Remote @45 said hello\r\n");
  Write("netlog26.353", "09:00  Remote @45 said hello before any call\r\n" + Call(day, 45, ok) +
                            Call(day, 45, noSend) + Call(day, 45, noReceive) +
                            Call(D("2026-12-21"), 45, neither) + Call(day, 45, bare) +
                            Call(day, 300, noSend) +
                            "10:00*13-45-2026 Network Transfer @12\r\n" +    // no valid date
                            "10:00*12-20-2026 Network Transfer @none\r\n");  // no node number

  const ReportResults results = Report(D("2026-12-22"), {D("2026-12-20"), D("2026-12-22")});
  EXPECT_EQ(results.header.undatedRecords, 2);
  EXPECT_EQ(results.header.recordsWithoutNode, 1);
  ASSERT_EQ(results.failures.size(), 2u);
  const FailureRow& f = results.failures[0];
  EXPECT_EQ(f.node, 45);
  EXPECT_EQ(f.calls, 5);
  EXPECT_EQ(f.failures, 4);
  EXPECT_EQ(f.noSendOk, 1);
  EXPECT_EQ(f.noReceiveOk, 1);
  EXPECT_EQ(f.neither, 2);
  EXPECT_EQ(f.noConnectTime, 1);
  EXPECT_EQ(f.lastFailure, D("2026-12-21"));
  EXPECT_EQ(results.nodes[0].kbSent, 2.0);  // only the call that did not fail
  EXPECT_EQ(results.nodes[0].kbReceived, 0.5);

  ASSERT_EQ(results.hours.size(), 2u);
  const HourRow& h = results.hours[0];
  EXPECT_EQ(h.calls[7], 2);
  EXPECT_EQ(h.calls[23], 1);
  EXPECT_EQ(h.noTime, 2);
  EXPECT_EQ(results.hours[1].calls[23], 1);

  // --node keeps the other nodes out of every view.
  FoldOptions only300;
  only300.nodes = {300};
  only300.daysByNode = true;
  const ReportResults one = Report(D("2026-12-22"), {D("2026-12-20"), D("2026-12-22")}, only300);
  ASSERT_EQ(one.nodes.size(), 1u);
  EXPECT_EQ(one.totals.calls, 1);
  EXPECT_EQ(one.days[0].figures.calls, 1);
  ASSERT_EQ(one.days[0].byNode.size(), 1u);
  EXPECT_EQ(one.days[0].byNode[0].node, 300);
  EXPECT_EQ(one.days[0].byNode[0].figures.failures, 1);
}

TEST_F(ReportScanTest, TheLatestCallGivesThePacketFigure) {
  CallShape small, large, none;
  small.packet = "512";
  large.packet = "4096";
  // The later date wins even when its file is read first.
  Write("netlog26.350", Call(D("2026-12-17"), 12, large) + Call(D("2026-12-16"), 12, none));
  Write("netlog26.349", Call(D("2026-12-15"), 12, small));
  const ReportResults results = Report(D("2026-12-22"), {D("2026-12-15"), D("2026-12-22")});
  EXPECT_EQ(results.nodes[0].maxPacket, 4096);
  EXPECT_FALSE(results.totals.maxPacket);
}

TEST_F(ReportScanTest, DatesAreOrderedByYearThenMonthThenDay) {
  // Dates that differ in the day, the month or the year alone, read out of order: the first
  // and last calls, the latest packet figure and the last completed call are by date.
  CallShape first, late, latest, failed;
  first.packet = "256";
  late.packet = "1024";
  latest.packet = "4096";
  failed.sendOk = false;
  Write("netlog26.335", Call(D("2026-12-01"), 12, latest) + Call(D("2026-11-30"), 12, late) +
                            Call(D("2026-11-02"), 12, failed) + Call(D("2025-12-31"), 12, first) +
                            Call(D("2026-01-01"), 12) + Call(D("2026-12-02"), 12, failed));
  const ReportResults results = Report(D("2026-12-22"), {D("2025-12-01"), D("2026-12-22")});
  ASSERT_EQ(results.nodes.size(), 1u);
  EXPECT_EQ(results.nodes[0].firstCall, D("2025-12-31"));
  EXPECT_EQ(results.nodes[0].lastCall, D("2026-12-02"));
  EXPECT_EQ(results.nodes[0].maxPacket, 4096);
  FoldOptions options;
  options.period = {D("2025-12-01"), D("2026-12-22")};
  ViewFold fold(options);
  platform::ReadOnlyTextFile text(data() / "netlog26.335", "netlog26.335");
  ReadRecords(text.lines(), "netlog26.335", std::nullopt,
              [&](std::string_view record, const analysis::RecordKeys& keys,
                  std::string_view dropped) { fold.AddRecord(record, keys, dropped); });
  std::map<int64_t, Date> completed;
  fold.AddLastCompletedCalls(completed);
  EXPECT_EQ(completed[12], D("2026-12-01"));
}

TEST_F(ReportScanTest, ReadersBesideTheFoldGiveTheResultsOfOneReader) {
  // Many small files, shared among readers, and two too large to hold, shared out in chunks:
  // a day file with a long line in its middle and the current log, whose day has no day file.
  std::mt19937 random(7);
  const Date today = D("2026-12-22");
  for (int day = 330; day <= 355; ++day) {
    const Date date{std::chrono::sys_days{D("2026-01-01")} + std::chrono::days{day}};
    std::string file;
    const int calls = day == 340 || day == 355 ? 45000 : 30;
    for (int i = 0; i < calls; ++i) {
      CallShape shape;
      shape.sendOk = random() % 7 != 0;
      shape.connect = std::to_string(random() % 900) + (random() % 2 ? ".5" : "");
      shape.time = (random() % 3 == 0) ? " 123 " : "1" + std::to_string(random() % 10) + ":30";
      shape.packet = random() % 2 ? std::to_string(random() % 9000) : "";
      shape.sent = static_cast<int64_t>(random() % 100000);
      file += Call(date, static_cast<int64_t>(1 + random() % 60), shape);
      if (day == 340 && i == 30000) file += "10:00  " + std::string(10000, 'x') + "\r\n";
    }
    Write(date == today ? "NETWORK.LOG" : DayFileNameOf(date), file);
  }
  ASSERT_GT(std::filesystem::file_size(data() / "netlog26.340"), 8u << 20);
  ASSERT_GT(std::filesystem::file_size(data() / "NETWORK.LOG"), 8u << 20);
  const Period period{D("2026-11-20"), today};
  platform::DosFileSystem files;
  const HostSources sources = FindHostSources(files, main().string(), today, period);
  // What any sharing out must give: one fold of every record of the files in turn.
  auto oneFold = [&](const FoldOptions& options) {
    ViewFold fold(options);
    ReportHeader header;
    header.host = main().string();
    header.period = period;
    for (const SourceFile& file : sources.files) {
      fold.ReadingLog(file.isLog);
      platform::ReadOnlyTextFile text(file.path, file.dosName);
      ReadRecords(text.lines(), file.dosName, file.before,
                  [&](std::string_view record, const analysis::RecordKeys& keys,
                      std::string_view dropped) { fold.AddRecord(record, keys, dropped); });
      header.files.push_back(file.dosName);
    }
    ReportResults results = fold.Finish(header);
    NoteDayFiles(results, sources);
    return results;
  };
  // Every view's fold: all of it, the nodes view's, chosen nodes' days by node, and every
  // node's days by node (as the page draws them).
  FoldOptions all;
  all.period = period;
  FoldOptions nodesOnly = all;
  nodesOnly.nodesOnly = true;
  FoldOptions perNode = all;
  perNode.nodes = {3, 7};
  perNode.daysByNode = true;
  FoldOptions byNode = all;
  byNode.daysByNode = true;
  // The folding thread alone, readers of whole files beside it, and files shared out in chunks
  // as the classic scan does: chunks of every size down to a few bytes, with the small files too.
  ScanPlan chunked = MachineScanPlan(2);
  chunked.largestWholeFile = 2000;
  chunked.chunks = analysis::ChunkPlan{4096, 4, 64, 1 << 20, 2 << 20, 1 << 16, 7};
  ScanPlan allChunked = MachineScanPlan(0);
  allChunked.largestWholeFile = 0;
  allChunked.chunks = analysis::ChunkPlan{1000, 3, 4096};
  // A line too long for a worker: one reader folds the rest of that file after the chunks
  // before it, and the workers take the log.
  ScanPlan shortLines = MachineScanPlan(2);
  shortLines.chunks = analysis::ChunkPlan{64 << 10, 4, 4096, 2048};
  for (const FoldOptions& options : {all, nodesOnly, perNode, byNode}) {
    const ReportResults one = oneFold(options);
    EXPECT_EQ(one.header.daysOnlyInLogs, std::vector<Date>{today});
    for (const ScanPlan& plan :
         {MachineScanPlan(0), MachineScanPlan(3), chunked, allChunked, shortLines}) {
      const ReportResults shared = ScanHost(main().string(), sources, options, plan);
      for (const char* view : {"nodes", "failures", "days", "hours"}) {
        if (options.nodesOnly && std::string_view(view) != "nodes") continue;
        ViewRequest request;
        request.view = view;
        request.nodes = options.nodes;
        for (const char* format : {"text", "csv", "tsv", "json", "html"}) {
          EXPECT_EQ(FindFormat(format)->write(one, request, {}),
                    FindFormat(format)->write(shared, request, {}))
              << view << " in " << format << ", " << plan.readers << " readers, files above "
              << plan.largestWholeFile << " in chunks of " << plan.chunks.chunkSize << " by "
              << plan.chunks.workers << " workers";
        }
      }
    }
    if (options.nodes.empty()) {
      EXPECT_GT(one.totals.calls, 90000);
    }
  }
}

TEST_F(ReportScanTest, CallsReadInParallelComeInFileOrderAsOneReaderGivesThem) {
  // Several day files with calls, failed ones among them with their lines: all files at once
  // (read by the pool's readers) give the rows that each file read alone by the folding thread
  // gives, in file order.
  const Date today = D("2026-12-22");
  for (int back = 7; back >= 0; --back) {
    const Date day{std::chrono::sys_days{today} - std::chrono::days{back}};
    std::string file = "09:00  Host started\r\n";
    for (int i = 0; i < 20; ++i) {
      CallShape shape;
      shape.sendOk = (i + back) % 3 != 0;
      file += Call(day, 10 + (i * 7 + back) % 13, shape);
    }
    // The day file of 19 December holds a late call of the day before it among its own.
    if (back == 3) {
      file += Call(Date{std::chrono::sys_days{day} - std::chrono::days{1}}, 30) + Call(day, 31);
    }
    Write(DayFileNameOf(day), file);
  }
  const Period period{D("2026-12-15"), today};
  CallScanOptions options;
  options.fold.period = period;
  options.keepLines = true;
  platform::DosFileSystem files;
  const HostSources sources = FindHostSources(files, main().string(), today, period);
  ASSERT_EQ(sources.files.size(), 8u);
  auto rowsOf = [&](const HostSources& host) {
    std::vector<std::string> rows;
    ScanHostCalls(main().string(), host, options, [&](CallRow&& row, std::string_view) {
      rows.push_back(std::string(row.file) + ":" + std::to_string(row.line) + " @" +
                     std::to_string(row.node) + (row.failed ? " failed\n" : "\n") + row.logLines);
    });
    return rows;
  };
  std::vector<std::string> alone;
  for (const SourceFile& file : sources.files) {
    HostSources one = sources;
    one.files = {file};
    for (std::string& row : rowsOf(one)) alone.push_back(std::move(row));
  }
  EXPECT_EQ(alone.size(), 162u);
  EXPECT_EQ(rowsOf(sources), alone);

  // What is folded beside the rows, over the period and the one before, and each row's bytes
  // among those of the calls before the period: the same whether the readers or the folding
  // thread alone read the files.
  struct FileAndLine : CallRowBytes {
    std::string FileField(std::string_view file) const override {
      return "<" + std::string(file) + ">";
    }
    void Append(const CallRow& row, std::string_view field, std::string& into) const override {
      into += std::string(field) + std::to_string(row.line) + "\n";
    }
  } fileAndLine;
  options.rowBytes = &fileAndLine;
  options.withPrevious = true;
  options.latestFailedCalls = 10;
  options.fold.period = {D("2026-12-19"), today};
  auto resultsOf = [&](unsigned readers) {
    options.readers = readers;
    std::string text;
    const ReportResults results = ScanHostCalls(
        main().string(), sources, options, [&](CallRow&& row, std::string_view bytes) {
          EXPECT_EQ(bytes, "<" + std::string(row.file) + ">" + std::to_string(row.line) + "\n");
          text += std::to_string(row.line) + (row.failed ? " failed\n" : "\n");
        });
    for (const char* view : {"nodes", "failures", "health"}) {
      ViewRequest request;
      request.view = view;
      request.comparePrevious = true;
      text += WriteJson(results, request, {});
    }
    for (const CallRow& row : results.latestFailedCalls) {
      text += std::string(row.file) + ":" + std::to_string(row.line) + "\n" + row.logLines;
    }
    return text;
  };
  const std::string oneReader = resultsOf(0);
  EXPECT_NE(oneReader.find("\"last_lines\": [\n"), std::string::npos) << oneReader;
  EXPECT_EQ(resultsOf(3), oneReader);
}

TEST_F(ReportScanTest, AHostThatCannotBeReadIsAnError) {
  std::filesystem::remove(main() / "syspaths.cfg");
  EXPECT_NE(testing::FailureOf([&] {
              Report(D("2026-12-22"), {D("2026-12-22"), D("2026-12-22")});
            }).find("no syspaths.cfg"),
            std::string::npos);
  EXPECT_EQ(testing::FailureOf([&] {
              platform::DosFileSystem files;
              FindHostSources(files, (dir_ / "nowhere").string(), D("2026-12-22"),
                              {D("2026-12-22"), D("2026-12-22")});
            }),
            "Path not found");
  SetUp();
  std::filesystem::remove_all(data());
  EXPECT_EQ(testing::FailureOf([&] {
              Report(D("2026-12-22"), {D("2026-12-22"), D("2026-12-22")});
            }),
            "Path not found");
}

}  // namespace
}  // namespace tresk::report_command
