#include "platform/line_map.h"

#include <atomic>
#include <cstring>

#include "base/byte_vectors.h"
#include "base/text.h"

// The wider forms, on x86-64 but for Windows, whose compilers' code for them may keep 32-byte
// values on a stack aligned to 16.
#if TRESK_VECTOR_SCAN && defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define TRESK_X86_PATHS 1
#endif

namespace tresk::platform {

namespace {

constexpr auto kEndOfText = static_cast<uint8_t>(base::kEndOfText);

// A byte at a time: the reference of the others, and the form of a build without vectors.
bool MapBytes(const char* text, std::size_t words, const Openings& openings, uint64_t* ends,
              uint64_t* openingBits) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool endOfText = false;
  for (std::size_t w = 0; w < words; ++w) {
    uint64_t endBits = 0;
    uint64_t openBits = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      const unsigned char* at = bytes + 64 * w + i;
      if (*at == '\r' || *at == '\n') endBits |= uint64_t{1} << i;
      if (*at == kEndOfText) endOfText = true;
      for (std::size_t k = 0; k < openings.count; ++k) {
        if ((at[0] | 0x20) == openings.folded[k][0] && (at[1] | 0x20) == openings.folded[k][1] &&
            (at[2] | 0x20) == openings.folded[k][2]) {
          openBits |= uint64_t{1} << i;
        }
      }
    }
    ends[w] = endBits;
    openingBits[w] = openBits;
  }
  return endOfText;
}

#if TRESK_VECTOR_SCAN

// Sixteen bytes at a time with the portable vectors (SSE2 on x86-64, NEON on ARM): the first
// two characters of each opening compared at every place, each distinct pair once.
bool MapVector16(const char* text, std::size_t words, const Openings& openings, uint64_t* ends,
                 uint64_t* openingBits) {
  namespace v = base::bytes16;
  v::Vector first[Openings::kMax];
  v::Vector second[Openings::kMax];
  std::size_t pairs = 0;
  for (std::size_t k = 0; k < openings.count; ++k) {
    const uint8_t a = openings.folded[k][0];
    const uint8_t b = openings.folded[k][1];
    bool seen = false;
    for (std::size_t p = 0; p < pairs; ++p) seen = seen || (first[p][0] == a && second[p][0] == b);
    if (seen) continue;
    first[pairs] = v::Splat(a);
    second[pairs] = v::Splat(b);
    ++pairs;
  }
  const v::Vector bit5 = v::Splat(0x20);
  v::Vector anyEnd{};
  for (std::size_t w = 0; w < words; ++w) {
    uint64_t endBits = 0;
    uint64_t openBits = 0;
    for (std::size_t part = 0; part < 4; ++part) {
      const char* at = text + 64 * w + 16 * part;
      const v::Vector bytes = v::Load(at);
      const v::Vector x = bytes | bit5;
      const v::Vector y = v::Load(at + 1) | bit5;
      v::Vector hit{};
      for (std::size_t p = 0; p < pairs; ++p) hit |= v::Equal(x, first[p]) & v::Equal(y, second[p]);
      endBits |= uint64_t{v::Bits(v::Equal(bytes, '\r') | v::Equal(bytes, '\n'))} << (16 * part);
      openBits |= uint64_t{v::Bits(hit)} << (16 * part);
      anyEnd |= v::Equal(bytes, kEndOfText);
    }
    ends[w] = endBits;
    openingBits[w] = openBits;
  }
  return v::SpacedBits(anyEnd) != 0;
}

#endif

#if TRESK_X86_PATHS

// Thirty-two bytes at a time: each of the three characters of every opening looked up at once
// by its two halves (a table of eight bits, one an opening, for each half), as AVX2 shuffles.
__attribute__((target("avx2"))) inline __m256i OpeningsAt32(const char* at, const __m256i* low,
                                                            const __m256i* high) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  __m256i all = _mm256_set1_epi8(-1);
  for (std::size_t i = 0; i < Openings::kLength; ++i) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
    // The low half looked up by the byte itself: a byte with bit 7 set, which no opening holds,
    // looks up 0.
    const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    all = _mm256_and_si256(all, _mm256_and_si256(_mm256_shuffle_epi8(low[i], bytes),
                                                 _mm256_shuffle_epi8(high[i], highs)));
  }
  return all;
}

__attribute__((target("avx2"))) bool MapAvx2(const char* text, std::size_t words,
                                             const Openings& openings, uint64_t* ends,
                                             uint64_t* openingBits) {
  __m256i low[Openings::kLength];
  __m256i high[Openings::kLength];
  for (std::size_t i = 0; i < Openings::kLength; ++i) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(openings.low[i].data()));
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(openings.high[i].data()));
    low[i] = _mm256_broadcastsi128_si256(l);
    high[i] = _mm256_broadcastsi128_si256(h);
  }
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i endOfText = _mm256_set1_epi8(static_cast<char>(kEndOfText));
  const __m256i zero = _mm256_setzero_si256();
  __m256i anyEnd = zero;
  for (std::size_t w = 0; w < words; ++w) {
    uint64_t endBits = 0;
    uint64_t openBits = 0;
    for (std::size_t half = 0; half < 2; ++half) {
      const char* at = text + 64 * w + 32 * half;
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i isEnd =
          _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf));
      anyEnd = _mm256_or_si256(anyEnd, _mm256_cmpeq_epi8(bytes, endOfText));
      const __m256i none = _mm256_cmpeq_epi8(OpeningsAt32(at, low, high), zero);
      endBits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(isEnd))} << (32 * half);
      openBits |= uint64_t{~static_cast<uint32_t>(_mm256_movemask_epi8(none))} << (32 * half);
    }
    ends[w] = endBits;
    openingBits[w] = openBits;
  }
  return !_mm256_testz_si256(anyEnd, anyEnd);
}

// The same sixty-four bytes at a time, with AVX-512's byte shuffles and masks.
__attribute__((target("avx512f,avx512bw"))) bool MapAvx512(const char* text, std::size_t words,
                                                           const Openings& openings, uint64_t* ends,
                                                           uint64_t* openingBits) {
  __m512i low[Openings::kLength];
  __m512i high[Openings::kLength];
  for (std::size_t i = 0; i < Openings::kLength; ++i) {
    // Each table in all four lanes (the shuffles look up within a lane of 16 bytes).
    uint8_t lanes[2][64];
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::memcpy(lanes[0] + 16 * lane, openings.low[i].data(), 16);
      std::memcpy(lanes[1] + 16 * lane, openings.high[i].data(), 16);
    }
    low[i] = _mm512_loadu_si512(lanes[0]);
    high[i] = _mm512_loadu_si512(lanes[1]);
  }
  const __m512i nibble = _mm512_set1_epi8(0x0f);
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i endOfText = _mm512_set1_epi8(static_cast<char>(kEndOfText));
  __mmask64 anyEnd = 0;
  for (std::size_t w = 0; w < words; ++w) {
    const char* at = text + 64 * w;
    const __m512i bytes = _mm512_loadu_si512(at);
    __m512i all = _mm512_set1_epi8(-1);
    for (std::size_t i = 0; i < Openings::kLength; ++i) {
      const __m512i shifted = i == 0 ? bytes : _mm512_loadu_si512(at + i);
      const __m512i highs = _mm512_and_si512(_mm512_srli_epi16(shifted, 4), nibble);
      all = _mm512_and_si512(all, _mm512_and_si512(_mm512_shuffle_epi8(low[i], shifted),
                                                   _mm512_shuffle_epi8(high[i], highs)));
    }
    ends[w] = _mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf);
    openingBits[w] = _mm512_test_epi8_mask(all, all);
    anyEnd |= _mm512_cmpeq_epi8_mask(bytes, endOfText);
  }
  return anyEnd != 0;
}

#endif

using MapFunction = bool (*)(const char*, std::size_t, const Openings&, uint64_t*, uint64_t*);

MapFunction MapFunctionOf(ScanPath path) {
  switch (path) {
#if TRESK_VECTOR_SCAN
    case ScanPath::kVector16:
      return MapVector16;
#endif
#if TRESK_X86_PATHS
    case ScanPath::kAvx2:
      return MapAvx2;
    case ScanPath::kAvx512:
      return MapAvx512;
#endif
    default:
      return MapBytes;
  }
}

// The widest map the processor has; without one of the wide forms, the scan of each line on its
// own, which costs less than the 16-byte map (seven pairs of compares at every place, against
// the eight keywords' openings tested only in the record text of each line).
ScanPath PreferredScanPath() {
  for (ScanPath path : {ScanPath::kAvx512, ScanPath::kAvx2}) {
    if (ScanPathAvailable(path)) return path;
  }
  return ScanPath::kLines;
}

std::atomic<ScanPath>& ChosenPath() {
  static std::atomic<ScanPath> chosen{PreferredScanPath()};
  return chosen;
}

}  // namespace

std::string_view ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kLines:
#if TRESK_VECTOR_SCAN
      return "each line scanned on its own, 16-byte vectors";
#else
      return "each line scanned on its own, a byte at a time (no vector path in this build)";
#endif
    case ScanPath::kVector16:
#if defined(__x86_64__)
      return "one pass over each block, 16-byte vectors on SSE2 (every x86-64 processor; tested, "
             "not chosen)";
#elif defined(__aarch64__)
      return "one pass over each block, 16-byte vectors on NEON (tested, not chosen)";
#else
      return "one pass over each block, 16-byte vectors of the compiler's vector extensions "
             "(tested, not chosen)";
#endif
    case ScanPath::kAvx2:
      return "one pass over each block, 32-byte AVX2 vectors (chosen at run time)";
    case ScanPath::kAvx512:
      return "one pass over each block, 64-byte AVX-512BW vectors (chosen at run time)";
  }
  return "";
}

bool ScanPathAvailable(ScanPath path) {
  switch (path) {
    case ScanPath::kLines:
    case ScanPath::kVector16:
#if TRESK_VECTOR_SCAN
      return true;
#else
      return path == ScanPath::kLines;
#endif
    case ScanPath::kAvx2:
#if TRESK_X86_PATHS
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case ScanPath::kAvx512:
#if TRESK_X86_PATHS
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
      return false;
#endif
  }
  return false;
}

ScanPath CurrentScanPath() {
  return ChosenPath().load(std::memory_order_relaxed);
}

bool UseScanPath(ScanPath path) {
  if (!ScanPathAvailable(path)) return false;
  ChosenPath().store(path, std::memory_order_relaxed);
  return true;
}

bool MapLineWords(const char* text, std::size_t words, const Openings& openings, uint64_t* ends,
                  uint64_t* openingBits) {
  return MapFunctionOf(CurrentScanPath())(text, words, openings, ends, openingBits);
}

}  // namespace tresk::platform
