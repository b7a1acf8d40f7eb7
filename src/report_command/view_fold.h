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
#include "analysis/four_figures.h"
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
#if TRESK_FIGURES_TOGETHER
  // ReadPacked with the four figures read together (analysis::ReadWholeFigures), for a caller
  // compiled for AVX2; kReadableAfter as that takes it.
  template <std::size_t kReadableAfter = 0>
  PackedRead ReadPackedTogether(std::string_view record, const analysis::RecordKeys& keys,
                                std::string_view dropped, LastCallDate& last,
                                PackedCall& into) const;
#endif
  // A call in either form (CallItem, PackedCall) folded; the same figures from both.
  template <class Call>
  void Fold(const Call& call);
  // Fold of each call in turn, what the calls a few ahead touch fetched meanwhile.
  void FoldAll(std::span<const CallItem> calls) {
    FoldEach(calls);
  }
  void FoldAll(std::span<const PackedCall> calls) {
    FoldEach(calls);
  }
  // Whether the calls folded from now on come from a current log (true) or a day file.
  void ReadingLog(bool log) {
    readingLog_ = log;
  }
  void AddCounts(const RecordCounts& counts);
  // Whether the results have the failures' rows (not only the nodes').
  bool FoldsFailures() const {
    return !options_.nodesOnly;
  }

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
  // ReadPacked but for the figures after "Connect Time ", "Sending ", "Received " and
  // "Max Packet: ": `call` without them and packed, or what ReadPacked gives.
  PackedRead ReadPackedStart(std::string_view record, const analysis::RecordKeys& keys,
                             std::string_view dropped, LastCallDate& last, PackedCall& call) const;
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

  bool KeepsNodes() const {
    return keeps_ != Keeps::days;
  }
  bool KeepsDays() const {
    return keeps_ != Keeps::nodes;
  }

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
[[gnu::always_inline]] inline ViewFold::PackedRead ViewFold::ReadPackedStart(
    std::string_view record, const analysis::RecordKeys& keys, std::string_view dropped,
    LastCallDate& last, PackedCall& call) const {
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
  // A plain figure has at most seven digits: it fits 32 bits. Node 0 names none.
  const int64_t node = analysis::PlainFigureAfter(record, at[Keys::kAt], 1);
  if (node < 1) return PackedRead::other;
  if (!options_.nodes.empty() &&
      !std::binary_search(options_.nodes.begin(), options_.nodes.end(), node)) {
    return PackedRead::none;
  }
  call.date = last.date;
  call.node = static_cast<uint32_t>(node);
  if (!options_.nodesOnly) {
    const int16_t minute = MinuteOfDay(dropped);
    call.hour = static_cast<int8_t>(minute < 0 ? -1 : minute / 60);
  }
  call.hasConnectTime = at[Keys::kConnectTime] > 0;
  call.answered = call.hasConnectTime && at[Keys::kAnswering] > 0;
  call.sendOk = at[Keys::kSendOk] > 0;
  call.receiveOk = at[Keys::kReceiveOk] > 0;
  call.transferred = call.sendOk && call.receiveOk;
  call.hasMaxPacket = at[Keys::kMaxPacket] > 0;
  return PackedRead::packed;
}

inline ViewFold::PackedRead ViewFold::ReadPacked(std::string_view record,
                                                 const analysis::RecordKeys& keys,
                                                 std::string_view dropped, LastCallDate& last,
                                                 PackedCall& into) const {
  using Keys = analysis::RecordKeys;
  PackedCall call;
  if (const PackedRead read = ReadPackedStart(record, keys, dropped, last, call);
      read != PackedRead::packed) {
    return read;
  }
  // Each figure the call takes must be plain.
  auto plain = [&](Keys::Key key, uint32_t& figure) {
    const int64_t read =
        analysis::PlainFigureAfter(record, keys.position[key], Keys::kWords[key].size());
    figure = static_cast<uint32_t>(read);
    return read >= 0;
  };
  if (call.hasConnectTime && !plain(Keys::kConnectTime, call.connectSeconds)) {
    return PackedRead::other;
  }
  if (call.transferred &&
      !(plain(Keys::kSending, call.sending) && plain(Keys::kReceived, call.received))) {
    return PackedRead::other;
  }
  if (call.hasMaxPacket && !plain(Keys::kMaxPacket, call.maxPacket)) return PackedRead::other;
  into = call;
  return PackedRead::packed;
}

#if TRESK_FIGURES_TOGETHER
template <std::size_t kReadableAfter>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline ViewFold::PackedRead
ViewFold::ReadPackedTogether(std::string_view record, const analysis::RecordKeys& keys,
                             std::string_view dropped, LastCallDate& last, PackedCall& into) const {
  static_assert(offsetof(PackedCall, sending) == offsetof(PackedCall, connectSeconds) + 4 &&
                offsetof(PackedCall, received) == offsetof(PackedCall, connectSeconds) + 8 &&
                offsetof(PackedCall, maxPacket) == offsetof(PackedCall, connectSeconds) + 12);
  PackedCall call;
  if (const PackedRead read = ReadPackedStart(record, keys, dropped, last, call);
      read != PackedRead::packed) {
    return read;
  }
  const analysis::WholeFigures figures = analysis::ReadWholeFigures<kReadableAfter>(record, keys);
  // Each figure the call takes must be plain: eight bits of the lanes in turn.
  const uint32_t taken = (call.hasConnectTime ? 0x000000FFu : 0u) |
                         (call.transferred ? 0x00FFFF00u : 0u) |
                         (call.hasMaxPacket ? 0xFF000000u : 0u);
  if ((figures.notPlain & taken) != 0) return PackedRead::other;
  // The lane of an absent keyword holds 0, so only the bytes of a call that did not transfer
  // are taken off; then each lane's low 32 bits, in turn.
  const __m256i values =
      call.transferred
          ? figures.values
          : _mm256_and_si256(figures.values,
                             analysis::four_figures::Load(analysis::four_figures::kEither));
  const __m256i low = _mm256_permute4x64_epi64(_mm256_shuffle_epi32(values, 0x08), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&call.connectSeconds), _mm256_castsi256_si128(low));
  into = call;
  return PackedRead::packed;
}
#endif

}  // namespace tresk::report_command
