#pragma once
// What a call record says, read apart from any table: where its keywords first stand and the
// facts the accumulation takes from it, so that records can be read on other threads and by the
// report mode, and folded in file order. The facts are read in line, their plain figures in place.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/call_keywords.h"
#include "base/byte_vectors.h"

// The four figures read together in one 32-byte vector on x86-64 (but for Windows, whose
// compilers keep no 32-byte alignment of the stack), where the processor has AVX2.
#if TRESK_VECTOR_SCAN && defined(__x86_64__) && !defined(_WIN32)
#define TRESK_FIGURES_TOGETHER 1
#endif

namespace tresk::analysis {

// Where the accumulation's keywords first occur in the record, in one pass.
RecordKeys FindRecordKeys(std::string_view record);

// What the accumulation takes from one call record, read apart from the table, so that records
// can be read on other threads and folded into the table in file order.
struct CallFacts {
  double nodeKey = 0.0;        // as NodeStats::nodeKey
  char callDate[10] = {};      // characters 2 to 11 of the record
  uint8_t callDateLength = 0;  // fewer than 10 in a short record
  bool hasConnectTime = false;
  bool answered = false;     // "Answering" stood in a record with a connect time
  bool transferred = false;  // both "Send OK" and "Receive OK"
  bool hasMaxPacket = false;
  // The four figures below are whole numbers from 0 to 99,999,999 (plain figures, or 0), as the
  // vector path reads nearly every call's: the fold adds them with no test of a fraction.
  bool wholeFigures = false;
  double connectSeconds = 0.0;
  double sending = 0.0;  // bytes, when transferred
  double received = 0.0;
  double maxPacket = 0.0;
};

// The number at the start of text, as NumberValue reads it (plain digits without its detour).
double LeadingNumber(std::string_view text);

// The node number rounded half to even, as NodeStats::nodeKey. One beyond 16 bits keeps its full
// value as its key, in a row of its own whose node field stays 0.
double NodeKey(double nodeValue);

// Whether a character after a plain figure's digits ends it: it is no blank (which may join
// further digits on), no digit, and no point or exponent letter (which make it a figure for
// NumberValue). Nor NUL, which stands for the byte past the eight read when the eighth is a blank.
inline constexpr auto kEndsPlainFigure = [] {
  std::array<bool, 256> ends{};
  ends.fill(true);
  for (const char c : {'\0', ' ', '\t', '\r', '\n', '.', 'E', 'e', 'D', 'd'}) {
    ends[static_cast<unsigned char>(c)] = false;
  }
  for (char c = '0'; c <= '9'; ++c) ends[static_cast<unsigned char>(c)] = false;
  return ends;
}();

// The figure at the start of eight readable bytes when it is a plain one: 1 to 7 digits and then
// a character that ends it, or one blank and such a character ("1676 seconds", "3253 (2:250"),
// which is nearly every figure of a record; LeadingNumber gives its value. -1 for anything else.
// A byte is no digit when its offset from '0' is 10 or more: bit 7 of the offset plus 0x76 is
// then set, or bit 7 of the offset itself (which the sum may carry out, into later bytes only).
[[gnu::always_inline]] inline int64_t PlainFigure(const char* text) {
  uint64_t bytes;
  std::memcpy(&bytes, text, 8);
  const uint64_t offsets = bytes ^ 0x3030303030303030;
  const uint64_t other = ((offsets + 0x7676767676767676) | offsets) & 0x8080808080808080;
  // 8 * count + 7, for the first byte that is no digit; 64 when all eight are digits.
  const auto end = static_cast<unsigned>(std::countr_zero(other));
  const unsigned count = end / 8;
  if (count - 1 >= 7) return -1;  // no digit, or eight
  const uint64_t after = bytes >> (end - 7);
  auto next = static_cast<unsigned char>(after);
  if (next == ' ') next = static_cast<unsigned char>(after >> 8);
  if (!kEndsPlainFigure[next]) return -1;
  // The digits moved to the top with zeros below them: eight digits with leading zeros, combined
  // in pairs, fours and eights.
  uint64_t digits = offsets << (71 - end);
  digits = digits * 10 + (digits >> 8);
  return static_cast<int64_t>((((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                               (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                              32);
}

// The plain figure after the record keyword at `position` (from 1), read in place; -1 when the
// keyword is absent or the figure is not a plain one.
[[gnu::always_inline]] inline int64_t PlainFigureAfter(std::string_view record,
                                                       std::size_t position,
                                                       std::size_t keyLength) {
  const std::size_t from = position - 1 + keyLength;
  if (position == 0 || from + 8 > record.size()) return -1;
  return PlainFigure(record.data() + from);
}

// The number after the record keyword at `position` (0 when it is absent: the whole record is
// read), as LeadingNumber of the text after it.
[[gnu::always_inline]] inline double NumberAfter(std::string_view record, std::size_t position,
                                                 std::size_t keyLength) {
  if (const int64_t plain = PlainFigureAfter(record, position, keyLength); plain >= 0) {
    return static_cast<double>(plain);
  }
  if (position == 0) return LeadingNumber(record);
  return LeadingNumber(record.substr(position - 1 + keyLength));
}

// How ReadCallFacts reads the figures after "Connect Time ", "Sending ", "Received " and
// "Max Packet: ": one by one, or the four together (chosen at run time from the processor).
enum class FigurePath { kOneByOne, kTogether };
bool FigurePathAvailable(FigurePath path);
FigurePath CurrentFigurePath();
// False, and no change, when the path is not available here. For the tests of each.
bool UseFigurePath(FigurePath path);
// The choice as ReadCallFacts looks at it.
extern std::atomic<bool> figuresTogether;

#if TRESK_FIGURES_TOGETHER
// The four figures into facts, each as NumberAfter reads it; 0 for those the facts do not take:
// the connect time and the packet size without their keyword, the bytes unless transferred.
void ReadFourFigures(std::string_view record, const RecordKeys& keys, bool transferred,
                     CallFacts& facts);
#endif

// The node, the call's date and what the record holds, of one record whose keyword positions are
// known: its facts but for the four figures after the node. plainNode: the node's PlainFigure,
// -1 when it is none.
[[gnu::always_inline]] inline CallFacts ReadCallStart(std::string_view record,
                                                      const RecordKeys& keys, int64_t& plainNode) {
  const auto& at = keys.position;
  CallFacts facts;

  // A plain figure is a whole number of at most seven digits: its own key.
  plainNode = PlainFigureAfter(record, at[RecordKeys::kAt], 1);
  facts.nodeKey = plainNode >= 0 ? static_cast<double>(plainNode)
                                 : NodeKey(NumberAfter(record, at[RecordKeys::kAt], 1));

  // Characters 2 to 11: nearly always all ten, copied as one fixed block rather than by a call.
  constexpr std::size_t kDateLength = sizeof(facts.callDate);
  if (record.size() > kDateLength) {
    std::memcpy(facts.callDate, record.data() + 1, kDateLength);
    facts.callDateLength = kDateLength;
  } else if (record.size() > 1) {
    std::memcpy(facts.callDate, record.data() + 1, record.size() - 1);
    facts.callDateLength = static_cast<uint8_t>(record.size() - 1);
  }

  facts.hasConnectTime = at[RecordKeys::kConnectTime] > 0;
  facts.answered = facts.hasConnectTime && at[RecordKeys::kAnswering] > 0;
  facts.transferred = at[RecordKeys::kSendOk] > 0 && at[RecordKeys::kReceiveOk] > 0;
  facts.hasMaxPacket = at[RecordKeys::kMaxPacket] > 0;
  return facts;
}

// The facts of one record, its keyword positions known. In line: the fold reads every call's.
// plainNode as ReadCallStart gives it.
[[gnu::always_inline]] inline CallFacts ReadCallFacts(std::string_view record,
                                                      const RecordKeys& keys, int64_t& plainNode) {
  CallFacts facts = ReadCallStart(record, keys, plainNode);
#if TRESK_FIGURES_TOGETHER
  if (figuresTogether.load(std::memory_order_relaxed)) {
    ReadFourFigures(record, keys, facts.transferred, facts);
    return facts;
  }
#endif
  using Key = RecordKeys::Key;
  auto numberAfter = [&](Key key) {
    return NumberAfter(record, keys.position[key], RecordKeys::kWords[key].size());
  };
  if (facts.hasConnectTime) facts.connectSeconds = numberAfter(RecordKeys::kConnectTime);
  if (facts.transferred) {
    facts.sending = numberAfter(RecordKeys::kSending);
    facts.received = numberAfter(RecordKeys::kReceived);
  }
  if (facts.hasMaxPacket) facts.maxPacket = numberAfter(RecordKeys::kMaxPacket);
  return facts;
}
inline CallFacts ReadCallFacts(std::string_view record, const RecordKeys& keys) {
  int64_t plainNode;
  return ReadCallFacts(record, keys, plainNode);
}

}  // namespace tresk::analysis
