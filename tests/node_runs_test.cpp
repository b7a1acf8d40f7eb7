/*
 * Checks that summing calls in runs per node and then folding the runs into a table gives, bit for
 * bit, the table made by adding the calls one at a time. For each chunk the order is Add, Close,
 * FitTable, FoldInto, Clear; if FitTable says no, the remaining calls go to the table one by one.
 * A second test pins down the two conditions behind this: which calls may be summed in any order,
 * and which totals can take such a sum without rounding.
 */
#include "analysis/node_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/node_index.h"
#include "analysis/node_table.h"
#include "base/dates.h"

namespace tresk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// In bytes this is 2^42 kilobytes, the first total that the exactness check at the end refuses.
constexpr double kTwoTo52 = 4503599627370496.0;

struct Call {
  double node;
  const char* date;
  double connect;  // NaN here: no connect time
  double sent;     // NaN here: not transferred
  double received = 0;
  double maxPacket = -1;  // below 0: none
  bool answered = false;
};

analysis::CallFacts FactsOf(const Call& call) {
  analysis::CallFacts facts;
  facts.nodeKey = call.node;
  // The date is copied without its terminating zero, so the length is what bounds it.
  facts.callDateLength = static_cast<uint8_t>(std::strlen(call.date));
  std::memcpy(facts.callDate, call.date, facts.callDateLength);
  // NaN stands for "absent" only where a call cannot have it as a figure.
  facts.hasConnectTime = !std::isnan(call.connect) || call.answered;
  // Copied even when it is NaN. For an answered call the flag above is set all the same, so NaN
  // then reaches the sums as a real figure.
  facts.connectSeconds = call.connect;
  facts.answered = call.answered;
  facts.transferred = !std::isnan(call.sent);
  facts.sending = call.sent;
  facts.received = call.received;
  facts.hasMaxPacket = call.maxPacket >= 0;
  facts.maxPacket = call.maxPacket;
  return facts;
}

// Gives an empty string for equal tables, otherwise the first difference found. Row counts are
// compared first, because the loop reads both tables up to the count of the first. Rows are
// numbered from 1.
std::string Differences(const analysis::NodeTableRows& a, const analysis::NodeTableRows& b) {
  if (a.nodeCount() != b.nodeCount()) {
    return "rows " + std::to_string(a.nodeCount()) + " and " + std::to_string(b.nodeCount());
  }
  // Comparing bits tells -0 from 0 and lets a NaN equal the same NaN, neither of which == on
  // doubles would do.
  auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
  for (std::size_t row = 1; row <= a.nodeCount(); ++row) {
    const analysis::NodeStats& x = a[row];
    const analysis::NodeStats& y = b[row];
    if (bits(x.nodeKey) != bits(y.nodeKey) || x.node != y.node || x.daysCovered != y.daysCovered ||
        x.lastCall != y.lastCall || x.calls != y.calls || x.failures != y.failures ||
        bits(x.kbSent) != bits(y.kbSent) || bits(x.kbReceived) != bits(y.kbReceived) ||
        x.connectSeconds != y.connectSeconds || x.outboundSeconds != y.outboundSeconds ||
        x.maxPacket != y.maxPacket) {
      return "row " + std::to_string(row);
    }
  }
  return "";
}

// The calls folded as one reader folds them, and chunk by chunk as runs: chunks of every size,
// one index of open runs and one set of runs used for all of them, as a worker uses its own. A
// chunk whose runs do not fit the table is left, with the rest, to one reader, as the scan does.
TEST(NodeRunsTest, ChunksOfRunsGiveTheTableOfOneReader) {
  const int32_t today = base::DayNumber("12-26-2026", "MM-DD-YYYY");
  struct Case {
    const char* what;
    std::vector<Call> calls;
    bool leftToOneReader;  // some chunk size makes the runs not fit
  };
  // A sum with fractions depends on the order of its additions, so there the runs must be refused
  // at some chunk size. In the kilobyte case, 2^52 bytes make 2^42 kilobytes, which is past the
  // limit for later runs. The cases marked false must fit at every chunk size.
  const Case cases[] = {
      {"whole figures, nodes first met in later chunks, dates and packets changing",
       {{7, "12-20-2026", 30, 1024, 2048, 512},
        {9, "12-20-2026", 5, 0, 10, -1, true},
        {7, "12-21-2026", 12, kNaN, 0, 1024},
        {7, "12-21-2026", 1, 3, 4},
        {4000, "12-22-2026", 60, 4294967295.0, 1},
        {9, "12-22-2026", kNaN, 7, 7, 2048},
        {12, "12-23-2026", 3, 1, 1, 4096, true},
        {7, "12-24-2026", 2, 5, 6},
        {12, "12-24-2026", 4, kNaN},
        {9, "12-25-2026", 8, 9, 10}},
       false},
      {"fractions, which round with every sum",
       {{7, "12-20-2026", 30.5, 100, 200},
        {7, "12-20-2026", 20.5, 100.5, 0.1},
        {7, "12-21-2026", 10, 1, 2},
        {8, "12-21-2026", 0.5, 3, 4},
        {7, "12-21-2026", 1.5, 5, 6},
        {8, "12-22-2026", 2.5, 7, 8},
        {7, "12-22-2026", 7, 9, 10}},
       true},
      {"negative figures, -0, not a number, beyond 2^32",
       {{5, "12-20-2026", -0.0, -0.0, -0.0},
        {5, "12-20-2026", 3, 4, 5},
        {6, "12-20-2026", -5, -1024, 2048},
        {5, "12-21-2026", kNaN, 1, 2, -1, true},
        {6, "12-21-2026", 9, 4294967296.0, 1099511627776.0},
        {5, "12-22-2026", 10, kNaN, 11},
        {6, "12-22-2026", 11, 12, 13},
        {5, "12-23-2026", 12, 13, 14}},
       false},
      {"kilobytes past 2^42, and huge and odd node keys",
       {{1e12, "12-20-2026", 1, 1, 1},
        {-3, "12-20-2026", 2, kTwoTo52, 3 * kTwoTo52},
        {1e12, "12-21-2026", 3, 5, 6},
        {-3, "12-21-2026", 4, 5, 6, 512},
        {-3, "12-22-2026", 4, 1023, 1},
        {70000, "12-22-2026", 5, 6, 7},
        {-3, "12-23-2026", 9, 10, 11},
        {1e12, "12-24-2026", 12, 13, 14}},
       true},
      {"seconds held at the top of the range",
       {{3, "12-20-2026", 9.223372036854e18, 1, 1},
        {3, "12-20-2026", 4294967295.0, 1, 1},
        {3, "12-21-2026", 4294967295.0, 1, 1},
        {3, "12-21-2026", 1, 1, 1, -1, true}},
       false},
  };
  for (const Case& c : cases) {
    // The reference: every call added singly, in the order given.
    analysis::NodeTableRows expected(today);
    for (const Call& call : c.calls) analysis::AddCallFacts(expected, FactsOf(call));
    bool anyLeft = false;
    // From one call per chunk up to all calls in one. Ten calls in chunks of 3 make chunks of 3,
    // 3, 3 and 1, so a node's calls are split at different places each time.
    for (std::size_t size = 1; size <= c.calls.size(); ++size) {
      analysis::NodeTableRows table(today);
      analysis::NodeRuns runs;
      // Shared by all chunks of one size, so anything left in it from a closed chunk would disturb
      // the next one.
      analysis::NodeIndex open;
      for (std::size_t begin = 0; begin < c.calls.size(); begin += size) {
        const std::size_t end = std::min(c.calls.size(), begin + size);
        for (std::size_t i = begin; i < end; ++i) runs.Add(FactsOf(c.calls[i]), open);
        runs.Close(open);
        // The size counts calls, not runs: three calls of one node still make 3.
        ASSERT_EQ(runs.size(), end - begin);
        // Must be asked before FoldInto, because a sum that has been rounded cannot be taken back
        // out of the table.
        if (!runs.FitTable(table)) {
          anyLeft = true;
          // Starts at this chunk and not at the first call, as the earlier chunks are already in
          // the table. The refused chunk has added nothing yet.
          for (std::size_t i = begin; i < c.calls.size(); ++i) {
            analysis::AddCallFacts(table, FactsOf(c.calls[i]));
          }
          break;
        }
        runs.FoldInto(table);
        // Without this the calls of this chunk would be folded in again with the next one.
        runs.Clear();
      }
      EXPECT_EQ(Differences(table, expected), "") << c.what << ", chunks of " << size;
    }
    // Keeps the comparison above honest: if FitTable refused everything, the tables would still be
    // equal, but no run would have been tested.
    EXPECT_EQ(anyLeft, c.leftToOneReader) << c.what;
  }
}

// Which calls may be summed in any order, and which rows take such sums exactly.
TEST(NodeRunsTest, WhatAddsInAnyOrder) {
  struct Figures {
    double connect;
    double sent;
    double received;
    bool adds;
  };
  // A figure has to be whole, not negative and below 2^32: 4294967295 is taken, 4294967296 is not.
  // -0 counts as zero. The refused rows each have a single bad figure, so every figure is shown to
  // be checked on its own.
  const Figures figures[] = {
      {0, 0, 0, true},
      {-0.0, -0.0, -0.0, true},
      {4294967295.0, 1, 1, true},
      {4294967296.0, 1, 1, false},
      {1, 4294967296.0, 1, false},
      {1, 1, 4294967296.0, false},
      {0.5, 1, 1, false},
      {1, 1.5, 1, false},
      {1, 1, -1, false},
      {-1, 1, 1, false},
      {kNaN, 1, 1, false},
      {1, 1, kNaN, false},
  };
  for (const Figures& f : figures) {
    analysis::CallFacts facts;
    facts.hasConnectTime = true;
    facts.connectSeconds = f.connect;
    facts.transferred = true;
    facts.sending = f.sent;
    facts.received = f.received;
    EXPECT_EQ(analysis::AddsInAnyOrder(facts), f.adds)
        << f.connect << " " << f.sent << " " << f.received;
    // Figures a call does not have are not looked at.
    facts.transferred = false;
    facts.hasConnectTime = false;
    EXPECT_TRUE(analysis::AddsInAnyOrder(facts));
  }
  auto totals = [](double kbSent, double kbReceived) {
    analysis::CallTotals t;
    t.kbSent = kbSent;
    t.kbReceived = kbReceived;
    return t;
  };
  // One byte sent, as 1/1024 of a kilobyte, and 3 kilobytes received.
  const analysis::CallTotals run = totals(1.0 / 1024, 3);
  EXPECT_TRUE(analysis::TakesRunExactly(totals(0, 0), run));
  // Whole bytes may be negative in the row, and 4398046511103 is 2^42 - 1. Two amounts below 2^42
  // kilobytes add up to less than 2^53 bytes, which a double holds exactly.
  EXPECT_TRUE(analysis::TakesRunExactly(totals(-5.0 / 1024, 4398046511103.0), run));
  EXPECT_FALSE(analysis::TakesRunExactly(totals(4398046511104.0, 0), run));
  // 0.1 is no whole number of 1/1024 steps, and neither is the half byte in the next check, so a
  // sum with them might round.
  EXPECT_FALSE(analysis::TakesRunExactly(totals(0, 0.1), run));
  EXPECT_FALSE(analysis::TakesRunExactly(totals(1.0 / 2048, 0), run));
  // The limit holds for the run as well as for the row it goes into.
  EXPECT_FALSE(analysis::TakesRunExactly(totals(0, 0), totals(4398046511104.0, 0)));
}

}  // namespace
}  // namespace tresk
