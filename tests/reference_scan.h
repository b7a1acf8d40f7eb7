#pragma once
// The plain forms that the scan's and the report's fast paths are held against, for the tests,
// the benchmarks and the fuzz targets.

#include <cstddef>
#include <string_view>

#include "analysis/call_facts.h"
#include "analysis/node_table.h"

namespace tresk::testing {

// A call record folded in with its keywords found by a search of the whole record.
inline void AddCallRecord(analysis::NodeTableRows& table, std::string_view record) {
  tresk::analysis::AddCallRecord(table, record, analysis::FindRecordKeys(record));
}

// The row (1 to nodeCount) with the smallest node number from 1 to 9999, the first in table order
// on a tie; 0 when no row qualifies: how the host's tools pick the next row to print.
inline std::size_t NextReportRow(const analysis::NodeTableRows& table) {
  int smallest = 10000;
  std::size_t chosen = 0;
  for (std::size_t row = 1; row <= table.nodeCount(); ++row) {
    const int node = table[row].node;
    if (node > 0 && node < smallest) {
      smallest = node;
      chosen = row;
    }
  }
  return chosen;
}

}  // namespace tresk::testing
