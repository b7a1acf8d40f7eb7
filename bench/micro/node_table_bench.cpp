// AddCallRecord on a typical record: the node lookup and the figures of one call.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/node_table.h"
#include "platform/clock.h"
#include "reference_scan.h"
#include "samples.h"

namespace {

// Calls spread over as many nodes as the argument gives, the table already holding them all, so
// each call is a lookup and an update.
void BM_AddCallRecord(benchmark::State& state) {
  static const tresk::platform::FixedClock clock("12-22-2026", 43200.0);
  tresk::platform::UseClock(&clock);
  const int nodes = static_cast<int>(state.range(0));
  std::vector<std::string> records;
  for (int i = 0; i < nodes; ++i) records.push_back(tresk::bench::RecordOfNode(1 + i * 7 % 9999));
  tresk::analysis::NodeTableRows table;
  for (const std::string& record : records) tresk::testing::AddCallRecord(table, record);
  std::size_t next = 0;
  for (auto _ : state) {
    tresk::testing::AddCallRecord(table, records[next]);
    if (++next == records.size()) next = 0;
  }
  benchmark::DoNotOptimize(table.nodeCount());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records[0].size()));
  tresk::platform::UseClock(nullptr);
}
BENCHMARK(BM_AddCallRecord)->Arg(1)->Arg(100)->Arg(1500);

}  // namespace
