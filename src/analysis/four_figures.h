#pragma once
// The four figures of a call record read together where the processor has AVX2: those after
// "Connect Time ", "Sending ", "Received " and "Max Packet: ", one in each 8-byte lane of a
// 32-byte vector, in the order of CallFacts' fields. In line, for a fold compiled for AVX2 (a
// caller compiled for any processor calls ReadFourFigures).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/call_facts.h"
#include "analysis/call_keywords.h"

#if TRESK_FIGURES_TOGETHER
#include <immintrin.h>

namespace tresk::analysis {

namespace four_figures {

// A vector's constant.
struct alignas(32) Constant {
  uint8_t bytes[32];
};
constexpr Constant Bytes(uint8_t byte) {
  Constant c{};
  for (uint8_t& b : c.bytes) b = byte;
  return c;
}
constexpr Constant Quads(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  Constant k{};
  const uint64_t quads[4] = {a, b, c, d};
  for (std::size_t i = 0; i < 32; ++i) {
    k.bytes[i] = static_cast<uint8_t>(quads[i / 8] >> (8 * (i % 8)));
  }
  return k;
}
constexpr Constant Quads(uint64_t quad) {
  return Quads(quad, quad, quad, quad);
}
constexpr Constant Halves(const uint8_t (&table)[16]) {
  Constant c{};
  for (std::size_t i = 0; i < 32; ++i) c.bytes[i] = table[i % 16];
  return c;
}
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i Load(const Constant& c) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(c.bytes));
}

inline constexpr RecordKeys::Key kLanes[4] = {RecordKeys::kConnectTime, RecordKeys::kSending,
                                              RecordKeys::kReceived, RecordKeys::kMaxPacket};
constexpr uint64_t KeyLength(std::size_t lane) {
  return RecordKeys::kWords[kLanes[lane]].size();
}

// Each figure starts its keyword's length after one less than the keyword's position.
inline constexpr Constant kFromPosition =
    Quads(KeyLength(0) - 1, KeyLength(1) - 1, KeyLength(2) - 1, KeyLength(3) - 1);
// Each byte's class from its two halves: bits 0, 1, 3 and 4 for the blanks, NUL, point and
// exponent letters that continue a figure or make it one for NumberValue (bit 4 for the blank
// alone), bit 2 for a digit. A byte of no class ends a figure.
inline constexpr Constant kClassOfLow = Halves({23, 4, 4, 4, 12, 12, 4, 4, 4, 5, 1, 0, 0, 1, 2, 0});
inline constexpr Constant kClassOfHigh = Halves({1, 0, 18, 4, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
inline constexpr Constant kLowHalf = Bytes(0x0F);
inline constexpr Constant kDigitClass = Bytes(4);
inline constexpr Constant kEight = Bytes(8);
inline constexpr Constant kTens = Quads(0x010A010A010A010A);
inline constexpr Constant kHundreds = Quads(0x0001006400010064);
inline constexpr Constant kTenThousand = Quads(10000);
inline constexpr Constant kTwo52 = Quads(0x4330000000000000);  // the bits of 2^52
inline constexpr uint64_t kAll = ~uint64_t{0};
// The lanes a call takes whatever it did, and those it takes when it transferred.
inline constexpr Constant kEither = Quads(kAll, 0, 0, kAll);
inline constexpr Constant kBytes = Quads(0, kAll, kAll, 0);

}  // namespace four_figures

// The figures of the lanes with a bit in `lanes` (eight a lane), one by one, as NumberAfter
// reads them: those that are no plain figure. Out of line, so the usual call needs no frame.
void ReadFiguresOneByOne(std::string_view record, const RecordKeys& keys, uint32_t lanes,
                         CallFacts& facts);

// The four figures as whole numbers, one in each 64-bit lane in the order of kLanes, and in eight
// bits a lane those that are no plain figure (PlainFigureAfter's -1, an absent keyword's among
// them), whose lane holds 0 or any whole number.
struct WholeFigures {
  __m256i values;
  __m256i absent;  // all ones in the lanes whose keyword is absent
  uint32_t notPlain;
};

// The four figures read together. kReadableAfter: the record is followed by at least that many
// bytes that may be read (and count for nothing), as the assembler's records are; with 20 or
// more, each lane's eight bytes are loaded whether or not they are read.
template <std::size_t kReadableAfter = 0>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline WholeFigures ReadWholeFigures(
    std::string_view record, const RecordKeys& keys) {
  using namespace four_figures;
  static_assert(RecordKeys::kConnectTime == 1 && RecordKeys::kSending == 5 &&
                RecordKeys::kReceived == 6 && RecordKeys::kMaxPacket == 7);
  const __m256i zero = _mm256_setzero_si256();

  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.position.data()));
  const __m256i high =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.position.data() + 4));
  const __m256i at = _mm256_blend_epi32(high, _mm256_permute4x64_epi64(low, 0x01), 0x03);
  const __m256i from = _mm256_add_epi64(at, Load(kFromPosition));
  // A lane is read in place when its keyword stands in the record with eight bytes after it.
  const __m256i absent = _mm256_cmpeq_epi64(at, zero);
  const __m256i last = _mm256_set1_epi64x(static_cast<long long>(record.size()) - 8);
  const __m256i unread = _mm256_or_si256(absent, _mm256_cmpgt_epi64(from, last));
  __m256i bytes;
  if constexpr (kReadableAfter >= 8 + KeyLength(0) - 1) {
    // A keyword's figure starts within the record, and an absent one's at most 11 bytes in: the
    // eight bytes of each lane are readable. Four loads cost less than one gather.
    static_assert(KeyLength(0) >= KeyLength(1) && KeyLength(0) >= KeyLength(2) &&
                  KeyLength(0) >= KeyLength(3));
    uint64_t quads[4];
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::memcpy(&quads[lane], record.data() + keys.position[kLanes[lane]] + (KeyLength(lane) - 1),
                  8);
    }
    bytes = _mm256_andnot_si256(
        unread,
        _mm256_setr_epi64x(static_cast<long long>(quads[0]), static_cast<long long>(quads[1]),
                           static_cast<long long>(quads[2]), static_cast<long long>(quads[3])));
  } else {
    // A lane not read in place is loaded from eight zeros. Four loads cost less than one gather.
    alignas(8) static constexpr char kNoBytes[8] = {};
    uint64_t quads[4];
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const std::size_t position = keys.position[kLanes[lane]];
      const std::size_t start = position + (KeyLength(lane) - 1);
      std::memcpy(&quads[lane],
                  position != 0 && start + 8 <= record.size() ? record.data() + start : kNoBytes,
                  8);
    }
    bytes = _mm256_setr_epi64x(static_cast<long long>(quads[0]), static_cast<long long>(quads[1]),
                               static_cast<long long>(quads[2]), static_cast<long long>(quads[3]));
  }

  const __m256i lowHalf = _mm256_and_si256(bytes, Load(kLowHalf));
  const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), Load(kLowHalf));
  const __m256i kind = _mm256_and_si256(_mm256_shuffle_epi8(Load(kClassOfLow), lowHalf),
                                        _mm256_shuffle_epi8(Load(kClassOfHigh), highHalf));
  const __m256i other = _mm256_cmpeq_epi8(_mm256_and_si256(kind, Load(kDigitClass)), zero);
  const auto digit = ~static_cast<uint32_t>(_mm256_movemask_epi8(other));
  const auto ends = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(kind, zero)));
  // Bit 4 of each byte moved to its top bit (the shift of 16-bit halves moves no other bit there).
  const auto blank = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(kind, 3)));

  // In each lane's eight bits: the first byte that is no digit (the eighth taken for one, so an
  // eighth digit is no end), which must end the figure, or be a blank before one that does; and
  // the first byte must be a digit. As PlainFigure decides.
  const uint32_t digits7 = digit & 0x7F7F7F7F;
  const uint32_t first = (digits7 + 0x01010101) & ~digits7;
  const uint32_t ended = (first & ends) | ((((first & blank) << 1) & ends & 0xFEFEFEFE) >> 1);
  const uint32_t wrong = (ended ^ first) | (~digit & 0x01010101);

  // The digits moved to the top of their lane with zeros below them (every bit from the first
  // byte that is no digit on: the lowest bit of that byte, negated), as eight digits with leading
  // zeros, combined in pairs, fours and eights.
  const __m256i after =
      _mm256_sub_epi64(zero, _mm256_and_si256(other, _mm256_sub_epi64(zero, other)));
  const __m256i shift = _mm256_sad_epu8(_mm256_and_si256(after, Load(kEight)), zero);
  const __m256i top = _mm256_sllv_epi64(_mm256_andnot_si256(after, lowHalf), shift);
  const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(top, Load(kTens)), Load(kHundreds));
  const __m256i values =
      _mm256_add_epi64(_mm256_mul_epu32(fours, Load(kTenThousand)), _mm256_srli_epi64(fours, 32));
  return {values, absent, wrong};
}

// ReadFourFigures in line; kReadableAfter as ReadWholeFigures takes it.
template <std::size_t kReadableAfter = 0>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void ReadFourFiguresInLine(
    std::string_view record, const RecordKeys& keys, bool transferred, CallFacts& facts) {
  using namespace four_figures;
  const __m256i zero = _mm256_setzero_si256();
  static_assert(offsetof(CallFacts, sending) == offsetof(CallFacts, connectSeconds) + 8 &&
                offsetof(CallFacts, received) == offsetof(CallFacts, connectSeconds) + 16 &&
                offsetof(CallFacts, maxPacket) == offsetof(CallFacts, connectSeconds) + 24);
  const auto [values, absent, wrong] = ReadWholeFigures<kReadableAfter>(record, keys);
  // Whole numbers below 2^52 as doubles: their bits under those of 2^52, which is then taken off.
  const __m256d figures = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(values, Load(kTwo52))),
                                        _mm256_castsi256_pd(Load(kTwo52)));

  // The lanes the facts take: a connect time and a packet size where their keyword stands, the
  // bytes when the call transferred. The others stay 0.
  const __m256i transfer = transferred ? Load(kBytes) : zero;
  const __m256i present = _mm256_andnot_si256(absent, Load(kEither));
  const __m256i taken = _mm256_or_si256(present, _mm256_andnot_si256(absent, transfer));
  _mm256_storeu_pd(&facts.connectSeconds, _mm256_and_pd(figures, _mm256_castsi256_pd(taken)));
  // A lane whose keyword is absent reads as no figure: that of a transfer is then read from the
  // record's start, as NumberAfter reads it.
  const uint32_t redo =
      wrong & static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(present, transfer)));
  if (redo != 0) [[unlikely]] {
    ReadFiguresOneByOne(record, keys, redo, facts);
    return;
  }
  facts.wholeFigures = true;
}

// ReadCallFacts with the four figures read together, in line.
template <std::size_t kReadableAfter = 0>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline CallFacts ReadCallFactsTogether(
    std::string_view record, const RecordKeys& keys, int64_t& plainNode) {
  CallFacts facts = ReadCallStart(record, keys, plainNode);
  ReadFourFiguresInLine<kReadableAfter>(record, keys, facts.transferred, facts);
  return facts;
}

}  // namespace tresk::analysis

#endif
