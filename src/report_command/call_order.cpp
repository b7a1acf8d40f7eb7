/*
 * Puts calls in the requested order, passing rows straight through when neither a sort nor a
 * reversal is asked for, otherwise holding them until Finish. Each row's sequence number, its
 * place in the input, settles ties.
 */
#include "report_command/call_order.h"

#include <algorithm>

#include "report_command/call_rows.h"

namespace tresk::report_command {

CallOrder::CallOrder(const CallOrderRequest& request, Emit emit)
    : request_(request), emit_(std::move(emit)) {}

bool CallOrder::Before(const Held& a, const Held& b) const {
  if (request_.sortColumn) {
    if (CallBefore(a.row, b.row, *request_.sortColumn, request_.reverse)) return true;
    if (CallBefore(b.row, a.row, *request_.sortColumn, request_.reverse)) return false;
    return a.sequence < b.sequence;
  }
  return request_.reverse ? a.sequence > b.sequence : a.sequence < b.sequence;
}

void CallOrder::Add(CallRow&& row) {
  const uint64_t sequence = added_++;
  const auto top = request_.top ? static_cast<uint64_t>(*request_.top) : UINT64_MAX;
  if (!request_.sortColumn && !request_.reverse) {
    if (sequence < top) emit_(row);
    return;
  }
  Held held{std::move(row), sequence};
  if (!request_.top) {
    held_.push_back(std::move(held));
    return;
  }
  // The heap's front is the held row that comes last in the order, the one to give up. With
  // reverse, top 3 and sequences 0 to 4, row 3 replaces 0 and row 4 replaces 1; Finish then gives
  // 4, 3, 2.
  auto less = [this](const Held& a, const Held& b) { return Before(a, b); };
  if (held_.size() < top) {
    held_.push_back(std::move(held));
    std::push_heap(held_.begin(), held_.end(), less);
  } else if (Before(held, held_.front())) {
    std::pop_heap(held_.begin(), held_.end(), less);
    held_.back() = std::move(held);
    std::push_heap(held_.begin(), held_.end(), less);
  }
}

void CallOrder::Finish() {
  std::sort(held_.begin(), held_.end(),
            [this](const Held& a, const Held& b) { return Before(a, b); });
  for (const Held& held : held_) emit_(held.row);
  held_.clear();
}

}  // namespace tresk::report_command
