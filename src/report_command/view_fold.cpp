/*
 * Folds calls into rows kept by node and by day, then sorts and joins these into the results.
 * PlaceOf gives a node one index shared by its entries in the node, failure and hour rows, while
 * the call's date picks the day. Keeps decides which of the two halves a fold fills, so several
 * folds can share the work and the static Finish can put them together. Calls have to come in file
 * order, because of two calls of one date the later one read sets the packet figure. Finish
 * changes no fold.
 */
#include "report_command/view_fold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "report_command/period.h"

namespace tresk::report_command {

int16_t MinuteOfDay(std::string_view dropped) {
  auto digit = [&](std::size_t i) { return dropped[i] >= '0' && dropped[i] <= '9'; };
  // The length is tested first, as digit does not check its index. "09:41" gives 9 * 60 + 41 =
  // 581, "24:00" gives -1, and characters after the fifth are ignored.
  if (dropped.size() < 5 || dropped[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
    return -1;
  }
  const int hour = (dropped[0] - '0') * 10 + (dropped[1] - '0');
  const int minute = (dropped[3] - '0') * 10 + (dropped[4] - '0');
  return hour < 24 && minute < 60 ? static_cast<int16_t>(hour * 60 + minute) : int16_t{-1};
}

ViewFold::ViewFold(FoldOptions options, Keeps keeps)
    : options_(std::move(options)), keeps_(keeps), from_(options_.period.from) {
  // ReadRecord and ReadPackedStart look nodes up by binary search, which needs them sorted.
  std::sort(options_.nodes.begin(), options_.nodes.end());
}

std::size_t ViewFold::NewPlace(int64_t node) {
  uint32_t& slot = index_.Slot(static_cast<double>(node));
  // A slot holds the place plus 1, so 0 can mean a node not seen yet: the first node gets slot 1
  // and place 0.
  if (slot == 0) {
    NodeFold fold;
    fold.row.node = node;
    nodes_.push_back(fold);
    if (!options_.nodesOnly) {
      // Grows together with nodes_, so one place is good for all three vectors.
      failures_.emplace_back().node = node;
      hours_.emplace_back().node = node;
    }
    slot = static_cast<uint32_t>(nodes_.size());
  }
  return slot - 1;
}

void ViewFold::AddRecord(std::string_view record, const analysis::RecordKeys& keys,
                         std::string_view dropped) {
  RecordCounts counts;
  // The counts are added whether or not there is a call, since a record that goes to the header
  // gives none.
  if (const std::optional<CallItem> call = ReadRecord(record, keys, dropped, counts)) Fold(*call);
  AddCounts(counts);
}

void ViewFold::AddCounts(const RecordCounts& counts) {
  undated_ += counts.undated;
  withoutNode_ += counts.withoutNode;
}

template <class Call>
void ViewFold::Fold(const Call& call) {
  // Returns before PlaceOf, so a fold of days makes no node rows.
  if (keeps_ == Keeps::days) return FoldIntoDays(call, DateOrder(call.date));
  FoldAt(call, PlaceOf(call.node));
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::FoldAt(const Call& call, std::size_t place) {
  const uint32_t order = DateOrder(call.date);
  FoldIntoNode(nodes_[place], call, order);
  if (!options_.nodesOnly) {
    FoldIntoFailures(failures_[place], call);
    FoldIntoHours(hours_[place], call);
  }
  if (KeepsDays()) FoldIntoDays(call, order);
}

template <class Call>
void ViewFold::FoldEach(std::span<const Call> calls) {
  if (!KeepsNodes()) {
    for (const Call& call : calls) FoldIntoDays(call, DateOrder(call.date));
    return;
  }
  // What the calls a few ahead touch is fetched while this one is folded; each call's node is
  // looked up once, when it is fetched.
  constexpr std::size_t kAhead = 8;
  std::array<std::size_t, kAhead> places{};
  const std::size_t count = calls.size();
  auto fetch = [&](std::size_t i) {
    // Looking a node up may add it and move the vectors, so places are kept as indexes and not as
    // pointers. An address prefetched before such a move is merely a wasted hint.
    places[i % kAhead] = PlaceOf(calls[i].node);
    Prefetch(calls[i], places[i % kAhead]);
  };
  for (std::size_t i = 0; i < std::min(kAhead, count); ++i) fetch(i);
  for (std::size_t i = 0; i < count; ++i) {
    // Read before the next fetch, which writes to the same entry: calls 3 and 11 share entry 3.
    const std::size_t place = places[i % kAhead];
    if (i + kAhead < count) fetch(i + kAhead);
    FoldAt(calls[i], place);
  }
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::Prefetch(const Call& call, std::size_t place) const {
  const NodeFold& fold = nodes_[place];
  __builtin_prefetch(&fold);
  // The node's entry can reach into another cache line, so its last byte is fetched too.
  __builtin_prefetch(reinterpret_cast<const char*>(&fold) + sizeof(fold) - 1);
  if (options_.nodesOnly) return;
  __builtin_prefetch(&failures_[place]);
  // An hour of -1 has no cell in the array.
  if (call.hour >= 0) {
    __builtin_prefetch(&hours_[place].calls[static_cast<unsigned char>(call.hour)]);
  }
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::FoldIntoNode(NodeFold& fold, const Call& call,
                                                          uint32_t order) {
  NodeRow& row = fold.row;
  // No calls yet means the first order is not set. The date tests therefore come before AddCall.
  if (row.calls == 0 || order < fold.firstOrder) {
    row.firstCall = call.date;
    fold.firstOrder = order;
  }
  if (row.calls == 0 || order > fold.lastOrder) {
    row.lastCall = call.date;
    fold.lastOrder = order;
  }
  analysis::AddCall(row, call);
  // Files are read oldest first, so of two calls of one date the later read is the later call.
  if (call.hasMaxPacket && (!row.maxPacket || order >= fold.packetOrder)) {
    row.maxPacket = analysis::RoundedInt64(call.maxPacket);
    fold.packetOrder = order;
  }
  // A later call of the same date would change nothing, so a strictly later date is enough here.
  if (call.transferred && (!fold.lastCompleted || order > fold.completedOrder)) {
    fold.lastCompleted = call.date;
    fold.completedOrder = order;
  }
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::FoldIntoFailures(FailureRow& failures,
                                                              const Call& call) {
  failures.calls += 1;
  if (call.transferred) return;
  failures.failures += 1;
  // A failed call lands in exactly one of these three counts; the missing connect time is counted
  // besides.
  if (!call.sendOk && !call.receiveOk) {
    failures.neither += 1;
  } else if (!call.sendOk) {
    failures.noSendOk += 1;
  } else {
    failures.noReceiveOk += 1;
  }
  if (!call.hasConnectTime) failures.noConnectTime += 1;
  if (!failures.lastFailure || call.date > *failures.lastFailure) failures.lastFailure = call.date;
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::FoldIntoHours(HourRow& hours, const Call& call) {
  if (call.hour >= 0) {
    hours.calls[static_cast<uint8_t>(call.hour)] += 1;
  } else {
    hours.noTime += 1;
  }
}

template <class Call>
[[gnu::always_inline]] inline void ViewFold::FoldIntoDays(const Call& call, uint32_t order) {
  // A file's calls come mostly a day at a time: the day of the last call is found again without
  // counting days from the calendar date.
  if (order != lastDate_) {
    lastDate_ = order;
    // The call must not lie before the period, or the negative difference would become a huge
    // index; the reading functions leave such calls out. In a period from 1 March, a call of 4
    // March gets place 3 and days_ grows to four entries.
    lastDay_ = static_cast<std::size_t>((std::chrono::sys_days{call.date} - from_).count());
    if (lastDay_ >= days_.size()) days_.resize(lastDay_ + 1);
  }
  const std::size_t offset = lastDay_;
  DayFold& day = days_[offset];
  // One call from a day file is enough, and calls from a log do not take the mark back.
  if (!readingLog_) day.readFromDayFile = true;
  if (options_.nodesOnly) {
    day.figures.calls += 1;
    return;
  }
  analysis::AddCall(day.figures, call);
  if (options_.daysByNode) analysis::AddCall(day.byNode[call.node], call);
}

void ViewFold::AddLastCompletedCalls(std::map<int64_t, Date>& into) const {
  for (const NodeFold& fold : nodes_) {
    if (!fold.lastCompleted) continue;
    // emplace leaves a node already in the map as it is and gives its entry, which is then moved
    // on only to a later date.
    const auto [at, added] = into.emplace(fold.row.node, *fold.lastCompleted);
    if (!added && *fold.lastCompleted > at->second) at->second = *fold.lastCompleted;
  }
}

ReportResults ViewFold::Finish(ReportHeader header) const {
  const ViewFold* const self[] = {this};
  return Finish(std::move(header), self);
}

ReportResults ViewFold::Finish(ReportHeader header, std::span<const ViewFold* const> folds) {
  ReportResults results;
  std::vector<const ViewFold*> daysFolds;
  // (node, fold, place) of every node's rows, in ascending node order.
  std::vector<std::tuple<int64_t, std::size_t, std::size_t>> order;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const ViewFold& fold = *folds[f];
    header.undatedRecords += fold.undated_;
    header.recordsWithoutNode += fold.withoutNode_;
    if (fold.KeepsDays()) daysFolds.push_back(&fold);
    for (std::size_t place = 0; place < fold.nodes_.size(); ++place) {
      order.emplace_back(fold.nodes_[place].row.node, f, place);
    }
  }
  results.header = std::move(header);
  // Sorts by node first; the fold and place then lead back to the rows, which are not moved
  // themselves.
  std::sort(order.begin(), order.end());
  NodeRow& totals = results.totals;
  for (const auto& [node, f, place] : order) {
    const ViewFold& fold = *folds[f];
    const NodeRow& row = fold.nodes_[place].row;
    results.nodes.push_back(row);
    if (!fold.options_.nodesOnly) {
      results.hours.push_back(fold.hours_[place]);
      // Nodes without a failure get no failure row, though they do have an hours row.
      if (fold.failures_[place].failures > 0) results.failures.push_back(fold.failures_[place]);
    }
    // As in FoldIntoNode, the dates are taken while calls still tells whether this is the first
    // row.
    if (totals.calls == 0 || row.firstCall < totals.firstCall) totals.firstCall = row.firstCall;
    if (totals.calls == 0 || row.lastCall > totals.lastCall) totals.lastCall = row.lastCall;
    analysis::AddTotals(totals, row);
  }
  if (daysFolds.empty()) return results;

  // The days of folds that count their calls only (the nodes view's) are added up, which any
  // order gives alike; others are summed in file order by one fold.
  const ViewFold& first = *daysFolds.front();
  const int64_t count = DaysIn(first.options_.period);
  // A negative count would turn into a huge size.
  results.days.reserve(static_cast<std::size_t>(std::max<int64_t>(count, 0)));
  for (int64_t i = 0; i < count; ++i) {
    DayRow row;
    row.date = Date{first.from_ + std::chrono::days{i}};
    const auto at = static_cast<std::size_t>(i);
    // days_ ends at the last day that had a call; the days after it still get a row, with empty
    // figures.
    if (at < first.days_.size()) {
      const DayFold& day = first.days_[at];
      row.figures = day.figures;
      row.readFromDayFile = day.readFromDayFile;
      for (const auto& [node, figures] : day.byNode) row.byNode.push_back({node, figures});
    }
    for (std::size_t f = 1; f < daysFolds.size(); ++f) {
      const std::vector<DayFold>& days = daysFolds[f]->days_;
      if (at >= days.size()) continue;
      row.figures.calls += days[at].figures.calls;
      row.readFromDayFile = row.readFromDayFile || days[at].readFromDayFile;
    }
    results.days.push_back(std::move(row));
  }
  return results;
}

// Both forms of a call are folded.
template void ViewFold::FoldEach(std::span<const CallItem> calls);
// The bodies of these templates are in this file alone, so callers elsewhere link to these
// instances; another form of call needs its own lines.
template void ViewFold::FoldEach(std::span<const PackedCall> calls);
template void ViewFold::Fold(const CallItem& call);
template void ViewFold::Fold(const PackedCall& call);

}  // namespace tresk::report_command
