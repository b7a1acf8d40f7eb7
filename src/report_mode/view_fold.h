#pragma once
// The one pass of the report mode: every call record read is folded into the rows of every
// view at once, by the same per-call facts the classic table is built from.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/node_table.h"
#include "report_mode/view_results.h"

namespace tresk::report_mode {

struct FoldOptions {
  Period period;
  // Only these nodes, when any are given.
  std::vector<int64_t> nodes;
  // Whether the days keep their figures per node (DayRow::byNode).
  bool daysByNode = false;
};

class ViewFold {
 public:
  explicit ViewFold(FoldOptions options);

  // One call record as the assembler hands it over, with the columns it dropped from the
  // call-start line (where the host writes the call's time, "HH:MM").
  void AddRecord(std::string_view record, const RecordKeys& keys, std::string_view dropped);

  // The rows, in ascending node (and date) order; the header's undated and node-less counts are
  // added to what header holds.
  ReportResults Finish(ReportHeader header) const;

 private:
  struct NodeFold {
    NodeRow row;
    FailureRow failures;
    HourRow hours;
    Date packetDate{};  // of the call whose packet figure row.maxPacket holds
  };
  struct DayFold {
    DayFigures figures;
    std::map<int64_t, DayFigures> byNode;
  };

  NodeFold& NodeOf(int64_t node);

  FoldOptions options_;
  std::chrono::sys_days from_;
  int64_t undated_ = 0;
  int64_t withoutNode_ = 0;
  std::vector<NodeFold> nodes_;
  std::vector<uint32_t> smallIndex_;  // nodes below 65536: 1 + their place in nodes_, or 0
  std::unordered_map<int64_t, uint32_t> largeIndex_;
  std::vector<DayFold> days_;  // by days after the period's start
};

}  // namespace tresk::report_mode
