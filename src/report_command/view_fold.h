#pragma once
// The one pass of the report mode: every call record read is folded into the rows of every
// view at once, by the same per-call facts the classic table is built from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/call_dates.h"
#include "analysis/call_facts.h"
#include "analysis/call_fold.h"
#include "analysis/call_keywords.h"
#include "analysis/node_index.h"
#include "report_command/call_item.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

struct FoldOptions {
  Period period;
  // Only these nodes, when any are given.
  std::vector<int64_t> nodes;
  // Whether the days keep their figures per node (DayRow::byNode).
  bool daysByNode = false;
  // Only the nodes' rows and the header are wanted (the nodes view): the failures and hours
  // are left empty, and the days count their calls only (which days had one, for the header).
  bool nodesOnly = false;
};

// The minute of the day of the call-start line's "HH:MM" in the columns the assembler dropped,
// -1 when they hold no time.
int16_t MinuteOfDay(std::string_view dropped);

// Records that go into the header rather than a row.
struct RecordCounts {
  int64_t undated = 0;
  int64_t withoutNode = 0;
};

// The call date a thread read last and whether it lies in the period (ViewFold::ReadPacked): a
// file's calls come mostly a day at a time, so the date is seldom read again.
struct LastCallDate {
  char text[10] = {};  // characters 2 to 11 of the record
  Date date{};
  bool known = false;
  bool inPeriod = false;
};

class ViewFold {
 public:
  // What of each call a fold keeps: all of it, or, for a fold shared out among threads by node
  // (ShardedViewFold), only what is kept by node (the nodes', failures' and hours' rows) or only
  // the days' rows and the header's counts.
  enum class Keeps { everything, nodes, days };

  explicit ViewFold(FoldOptions options, Keeps keeps = Keeps::everything);

  // One call record as the assembler hands it over, with the columns it dropped from the
  // call-start line (where the host writes the call's time, "HH:MM").
  void AddRecord(std::string_view record, const analysis::RecordKeys& keys,
                 std::string_view dropped);

  // AddRecord in two steps, so records can be read on other threads and folded in file order.
  // ReadRecord changes nothing in the fold; it gives the call when the record is one of the
  // period (and of the nodes asked for), and counts it when it goes to the header.
  std::optional<CallItem> ReadRecord(std::string_view record, const analysis::RecordKeys& keys,
                                     std::string_view dropped, RecordCounts& counts) const;
  // How ReadPacked read a record: a call packed, no call (and nothing counted), or a record it
  // leaves to ReadRecord.
  enum class PackedRead { packed, none, other };
  // ReadRecord and Pack at once for the usual record, whose node and figures are plain ones
  // (analysis::PlainFigure), read as whole numbers and not made doubles first; `last` holds
  // what it read of the date before. Gives the call Pack makes of ReadRecord's, or none where
  // ReadRecord gives none and counts nothing; any other record is left to ReadRecord.
  PackedRead ReadPacked(std::string_view record, const analysis::RecordKeys& keys,
                        std::string_view dropped, LastCallDate& last, PackedCall& into) const;
  // A call in either form (CallItem, PackedCall) folded; the same figures from both.
  template <class Call>
  void Fold(const Call& call);
  // Fold of each call in turn, what the calls a few ahead touch fetched meanwhile.
  void FoldAll(std::span<const CallItem> calls) { FoldEach(calls); }
  void FoldAll(std::span<const PackedCall> calls) { FoldEach(calls); }
  // Whether the calls folded from now on come from a current log (true) or a day file.
  void ReadingLog(bool log) { readingLog_ = log; }
  void AddCounts(const RecordCounts& counts);
  // Whether the results have the failures' rows (not only the nodes').
  bool FoldsFailures() const { return !options_.nodesOnly; }

  // The rows, in ascending node (and date) order; the header's undated and node-less counts are
  // added to what header holds.
  ReportResults Finish(ReportHeader header) const;
  // The results of folds of one period and options that together kept every call once: the
  // nodes' rows of each (a node in one of them only), the days of the one that kept them, or,
  // when the days count their calls only (nodesOnly), of every fold that kept some.
  static ReportResults Finish(ReportHeader header, std::span<const ViewFold* const> folds);
  // Each node's last completed call (both "OK"s) folded here, into what `into` holds (the later
  // date of the two).
  void AddLastCompletedCalls(std::map<int64_t, Date>& into) const;

 private:
  // A date as one whole number in the order of dates, so that the fold compares a call's date
  // with a row's at one compare, not field by field.
  static uint32_t DateOrder(Date date) {
    return static_cast<uint32_t>(static_cast<int>(date.year()) + 32768) << 16 |
           static_cast<unsigned>(date.month()) << 8 | static_cast<unsigned>(date.day());
  }
  struct NodeFold {
    NodeRow row;
    // The DateOrder of row.firstCall and row.lastCall, of the call whose packet figure
    // row.maxPacket holds, and of lastCompleted.
    uint32_t firstOrder = 0;
    uint32_t lastOrder = 0;
    uint32_t packetOrder = 0;
    uint32_t completedOrder = 0;
    std::optional<Date> lastCompleted;
  };
  struct DayFold {
    DayFigures figures;
    std::map<int64_t, DayFigures> byNode;
    bool readFromDayFile = false;
  };

  // Fold in two steps, so that the node is looked up once: the place of the node's rows (made
  // when the node is new), then the call folded there. The steps of the fold of each call are
  // in line where they are used, in the fold's own code: it folds every call.
  std::size_t PlaceOf(int64_t node) {
    // In line but for a node's first call.
    if (const uint32_t found = index_.Find(static_cast<double>(node))) return found - 1;
    return NewPlace(node);
  }
  std::size_t NewPlace(int64_t node);
  template <class Call>
  inline void FoldAt(const Call& call, std::size_t place);
  // Starts loading what folding this call at its place touches into the cache, for a call
  // folded a few calls later: folding is bound by fetching the node's rows, not by adding.
  template <class Call>
  inline void Prefetch(const Call& call, std::size_t place) const;
  // One call into each view's rows; FoldAt calls each in turn, so a new view is one more of
  // these.
  template <class Call>
  static inline void FoldIntoNode(NodeFold& fold, const Call& call, uint32_t order);
  template <class Call>
  static inline void FoldIntoFailures(FailureRow& failures, const Call& call);
  template <class Call>
  static inline void FoldIntoHours(HourRow& hours, const Call& call);
  template <class Call>
  inline void FoldIntoDays(const Call& call, uint32_t order);
  template <class Call>
  void FoldEach(std::span<const Call> calls);

  bool KeepsNodes() const { return keeps_ != Keeps::days; }
  bool KeepsDays() const { return keeps_ != Keeps::nodes; }

  FoldOptions options_;
  Keeps keeps_;
  std::chrono::sys_days from_;
  int64_t undated_ = 0;
  int64_t withoutNode_ = 0;
  bool readingLog_ = false;
  // By the node's place; failures_ and hours_ are empty when only the nodes are wanted.
  std::vector<NodeFold> nodes_;
  std::vector<FailureRow> failures_;
  std::vector<HourRow> hours_;
  analysis::NodeIndex index_;              // 1 + the node's place
  std::vector<DayFold> days_;              // by days after the period's start
  uint32_t lastDate_ = DateOrder(Date{});  // of the call folded last, and its place in days_
  std::size_t lastDay_ = 0;
};

// In line: the threads that read the records pack each call they give at once.
inline std::optional<CallItem> ViewFold::ReadRecord(std::string_view record,
                                                    const analysis::RecordKeys& keys,
                                                    std::string_view dropped,
                                                    RecordCounts& counts) const {
  const std::optional<Date> date = analysis::CallStartDate(record);
  if (!date) {
    ++counts.undated;
    return std::nullopt;
  }
  if (*date < options_.period.from || *date > options_.period.to) return std::nullopt;
  const analysis::CallFacts facts = analysis::ReadCallFacts(record, keys);
  // Nodes are numbered from 1; "@" followed by no such number names none.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(facts.nodeKey >= 1.0 && facts.nodeKey < kTwoTo63)) {
    ++counts.withoutNode;
    return std::nullopt;
  }
  CallItem call;
  call.node = static_cast<int64_t>(facts.nodeKey);
  if (!options_.nodes.empty() &&
      !std::binary_search(options_.nodes.begin(), options_.nodes.end(), call.node)) {
    return std::nullopt;
  }
  call.date = *date;
  // The hour is the hours view's alone.
  if (!options_.nodesOnly) {
    const int16_t minute = MinuteOfDay(dropped);
    call.hour = static_cast<int8_t>(minute < 0 ? -1 : minute / 60);
  }
  call.hasConnectTime = facts.hasConnectTime;
  call.answered = facts.answered;
  call.transferred = facts.transferred;
  call.sendOk = keys.position[analysis::RecordKeys::kSendOk] > 0;
  call.receiveOk = keys.position[analysis::RecordKeys::kReceiveOk] > 0;
  call.hasMaxPacket = facts.hasMaxPacket;
  call.connectSeconds = facts.connectSeconds;
  call.sending = facts.sending;
  call.received = facts.received;
  call.maxPacket = facts.maxPacket;
  return call;
}

}  // namespace tresk::report_command

namespace tresk::report_command {

// In line, as ReadRecord.
inline ViewFold::PackedRead ViewFold::ReadPacked(std::string_view record,
                                                 const analysis::RecordKeys& keys,
                                                 std::string_view dropped, LastCallDate& last,
                                                 PackedCall& into) const {
  using Keys = analysis::RecordKeys;
  constexpr std::size_t kDateLength = sizeof(last.text);
  if (record.size() <= kDateLength || !analysis::MarksCallStart(record)) return PackedRead::other;
  const char* const dateText = record.data() + 1;
  if (!last.known || std::memcmp(dateText, last.text, kDateLength) != 0) {
    const std::optional<Date> date = analysis::CallStartDate(record);
    if (!date) return PackedRead::other;  // ReadRecord counts it
    std::memcpy(last.text, dateText, kDateLength);
    last.date = *date;
    last.known = true;
    last.inPeriod = !(*date < options_.period.from || *date > options_.period.to);
  }
  if (!last.inPeriod) return PackedRead::none;

  const auto& at = keys.position;
  auto plain = [&](Keys::Key key) {
    return analysis::PlainFigureAfter(record, at[key], Keys::kWords[key].size());
  };
  // A plain figure has at most seven digits: it fits 32 bits. Node 0 names none.
  const int64_t node = plain(Keys::kAt);
  if (node < 1) return PackedRead::other;
  if (!options_.nodes.empty() &&
      !std::binary_search(options_.nodes.begin(), options_.nodes.end(), node)) {
    return PackedRead::none;
  }
  PackedCall call;
  call.date = last.date;
  call.node = static_cast<uint32_t>(node);
  if (!options_.nodesOnly) {
    const int16_t minute = MinuteOfDay(dropped);
    call.hour = static_cast<int8_t>(minute < 0 ? -1 : minute / 60);
  }
  if (at[Keys::kConnectTime] > 0) {
    const int64_t seconds = plain(Keys::kConnectTime);
    if (seconds < 0) return PackedRead::other;
    call.connectSeconds = static_cast<uint32_t>(seconds);
    call.hasConnectTime = true;
    call.answered = at[Keys::kAnswering] > 0;
  }
  call.sendOk = at[Keys::kSendOk] > 0;
  call.receiveOk = at[Keys::kReceiveOk] > 0;
  if (call.sendOk && call.receiveOk) {
    const int64_t sending = plain(Keys::kSending);
    const int64_t received = plain(Keys::kReceived);
    if (sending < 0 || received < 0) return PackedRead::other;
    call.sending = static_cast<uint32_t>(sending);
    call.received = static_cast<uint32_t>(received);
    call.transferred = true;
  }
  if (at[Keys::kMaxPacket] > 0) {
    const int64_t packet = plain(Keys::kMaxPacket);
    if (packet < 0) return PackedRead::other;
    call.maxPacket = static_cast<uint32_t>(packet);
    call.hasMaxPacket = true;
  }
  into = call;
  return PackedRead::packed;
}

}  // namespace tresk::report_command
