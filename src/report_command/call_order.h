#pragma once
// The calls view's order and cut over a stream of calls: as read (the calls' time order),
// --reverse, --sort COLUMN and --top N. What is held is what the order needs: nothing as read;
// N rows for --top N (the last N with --reverse, the first N of the sort with --sort, in a
// heap); every row of the period only for --sort or --reverse without --top.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "report_command/view_results.h"

namespace tresk::report_command {

struct CallOrderRequest {
  std::optional<std::size_t> sortColumn;  // in CallColumns()
  bool reverse = false;
  std::optional<int64_t> top;
};

class CallOrder {
 public:
  using Emit = std::function<void(const CallRow& row)>;
  CallOrder(const CallOrderRequest& request, Emit emit);

  void Add(CallRow&& row);
  // Gives what was held, in order.
  void Finish();

 private:
  struct Held {
    CallRow row;
    uint64_t sequence;
  };
  bool Before(const Held& a, const Held& b) const;

  CallOrderRequest request_;
  Emit emit_;
  uint64_t added_ = 0;
  std::vector<Held> held_;  // a heap with the last of the order on top, for --sort --top
};

}  // namespace tresk::report_command
