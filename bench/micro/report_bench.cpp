// The report: one row through the print template, and the whole table's rows in node order.

#include <benchmark/benchmark.h>

#include <string>

#include "analysis/node_table.h"
#include "classic_report/number_format.h"
#include "classic_report/report_lines.h"
#include "classic_report/write_report.h"
#include "platform/clock.h"
#include "reference_scan.h"
#include "samples.h"

namespace {

// Times the making of the report at three sizes: one number formatted, one row turned into its
// printed line, and a whole filled table walked row by row. TypicalRow supplies the fixed input of
// the single-line case. The table case depends on the clock set through UseClock, which it puts
// back to null at the end, and it uses up its table as it walks, so each iteration works on a
// fresh copy.
tresk::analysis::NodeStats TypicalRow() {
  tresk::analysis::NodeStats row;
  row.node = 1234;
  row.daysCovered = 8;
  row.lastCall = "12-20-2026";
  row.kbSent = 3071.4;
  row.kbReceived = 8192.25;
  row.connectSeconds = 5310;
  row.calls = 17;
  row.failures = 2;
  row.outboundSeconds = 3100;
  row.maxPacket = 1024;
  row.nodeKey = 1234;
  return row;
}

void BM_FormatFraction(benchmark::State& state) {
  const tresk::classic_report::NumericField field{5, 1, true};
  const double values[] = {383.925, 0.15, 12.0, 99999.94, 1024.0 / 3.0};
  for (auto _ : state) {
    for (double value : values)
      benchmark::DoNotOptimize(tresk::classic_report::FormatFraction(value, field));
  }
  // One iteration formats all five values, so the reported rate is per number, not per pass over
  // the array.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(values)));
}
BENCHMARK(BM_FormatFraction);

void BM_RowLine(benchmark::State& state) {
  const tresk::analysis::NodeStats row = TypicalRow();
  for (auto _ : state) {
    // Computed inside the loop, so the time covers deriving the figures from the row as well as
    // laying out the line.
    const tresk::classic_report::NodeFigures figures =
        tresk::classic_report::ComputeNodeFigures(row);
    benchmark::DoNotOptimize(
        tresk::classic_report::RowLine(row.node, row.lastCall, figures, row.maxPacket));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RowLine);

// Every row of a table of the argument's size picked in ascending node order and formatted, as
// the report does (without writing the file).
void BM_ReportRows(benchmark::State& state) {
  static const tresk::platform::FixedClock clock("12-22-2026", 43200.0);
  tresk::platform::UseClock(&clock);
  tresk::analysis::NodeTableRows filled;
  // 37 has no factor in common with 9999, so node numbers do not repeat for i below 9999: i = 271
  // gives 10027 % 9999 + 1 = 29. The item count at the end relies on this, taking one row per
  // step.
  for (int i = 0; i < state.range(0); ++i)
    tresk::testing::AddCallRecord(filled, tresk::bench::RecordOfNode(1 + i * 37 % 9999));
  for (auto _ : state) {
    state.PauseTiming();
    // Copied while the timer is paused, because the walk below clears the node numbers and would
    // find nothing left on a second pass.
    tresk::analysis::NodeTableRows table = filled;
    state.ResumeTiming();
    std::size_t bytes = 0;
    // Row 0 is the answer when no row is left, which ends the walk.
    for (std::size_t row = tresk::testing::NextReportRow(table); row != 0;
         row = tresk::testing::NextReportRow(table)) {
      tresk::analysis::NodeStats& stats = table[row];
      bytes += tresk::classic_report::RowLine(stats.node, stats.lastCall,
                                              tresk::classic_report::ComputeNodeFigures(stats),
                                              stats.maxPacket)
                   .size();
      // Marks the row as done through the reference into the table; otherwise the next search
      // would pick the same row again.
      stats.node = 0;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
  tresk::platform::UseClock(nullptr);
}
BENCHMARK(BM_ReportRows)->Arg(100)->Arg(1500);

}  // namespace
