// The text helpers the accumulation leans on: the case-insensitive keyword search over a call
// record and the number reader.

#include <benchmark/benchmark.h>

#include <string_view>

#include "analysis/call_keywords.h"
#include "base/text.h"
#include "samples.h"

namespace {

using tresk::bench::TypicalRecord;

// Every keyword AddCallRecord looks for, found or not in the typical record.
constexpr auto& kRecordKeys = tresk::analysis::RecordKeys::kWords;

void BM_FindTextRecordKeywords(benchmark::State& state) {
  const std::string& record = TypicalRecord();
  for (auto _ : state) {
    for (std::string_view key : kRecordKeys)
      benchmark::DoNotOptimize(tresk::base::FindText(record, key));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(record.size() * std::size(kRecordKeys)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // records
}
BENCHMARK(BM_FindTextRecordKeywords);

// A key that is absent makes the search read the whole record.
void BM_FindTextMiss(benchmark::State& state) {
  const std::string& record = TypicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(tresk::base::FindText(record, "Answering"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_FindTextMiss);

// The six filter keywords searched one by one, as a line filter without a keyword set would.
void BM_FindTextSixFilterKeys(benchmark::State& state) {
  constexpr auto& keys = tresk::analysis::kFilterKeywords;
  const std::string_view line = "ATDT 555-0172, waiting for the carrier";
  for (auto _ : state) {
    for (std::string_view key : keys) benchmark::DoNotOptimize(tresk::base::FindText(line, key));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_FindTextSixFilterKeys);

void BM_NumberValue(benchmark::State& state) {
  // What follows the keywords of a record: plain amounts, one across a line break, a fraction.
  constexpr std::string_view texts[] = {"48211 bytes\r\n Send OK", "312 seconds\r\n",
                                        "1024 bytes\r\n Pending",  "1234 (2:250/1234@fidonet)",
                                        "30\r\n5 seconds",         "2.5 seconds"};
  for (auto _ : state) {
    for (std::string_view text : texts) benchmark::DoNotOptimize(tresk::base::NumberValue(text));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(texts)));
}
BENCHMARK(BM_NumberValue);

void BM_UpperCase(benchmark::State& state) {
  const std::string& record = TypicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(tresk::base::UpperCase(record));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_UpperCase);

}  // namespace
