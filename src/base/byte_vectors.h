#pragma once
// Sixteen bytes tested at once, written once for every processor with the vector extensions of
// GCC and Clang: the compiler turns them into SSE2 on x86-64 (VEX-encoded AVX2 forms when built
// for such a processor) and into NEON on 64-bit ARM. Only a mask's bits are gathered differently
// on x86-64 (one SSE2 instruction the extensions cannot express); the ARM build's tests run the
// portable gathering. The scans that use them keep a byte-at-a-time path, their reference, which
// a build with TRESK_SCALAR_SCAN uses alone.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(TRESK_SCALAR_SCAN)
#define TRESK_VECTOR_SCAN 1
#endif

namespace tresk::base::bytes16 {

// Sixteen bytes; a comparison gives a mask, each byte 0xff where it holds and 0 elsewhere.
typedef uint8_t Vector __attribute__((vector_size(16)));
typedef uint64_t Halves __attribute__((vector_size(16)));

inline Vector Load(const void* at) {
  Vector v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline Vector Splat(uint8_t byte) {
  return Vector{} + byte;
}

inline Vector Equal(Vector a, Vector b) {
  return reinterpret_cast<Vector>(a == b);
}

inline Vector Equal(Vector a, uint8_t byte) {
  return Equal(a, Splat(byte));
}

// Byte i of a mask as bit kSpacing * i of SpacedBits, so a set bit's byte is its countr_zero /
// kSpacing: on x86-64 one bit a byte, which SSE2 (every such processor has it) gathers in one
// instruction; elsewhere four, one narrowing shift on ARM, where a gather of one bit a byte costs
// several. 0 when no byte is set.
#if defined(__SSE2__)
inline constexpr unsigned kSpacing = 1;
#else
inline constexpr unsigned kSpacing = 4;
#endif

inline uint64_t SpacedBits(Vector mask) {
#if defined(__SSE2__)
  typedef char Chars __attribute__((vector_size(16)));
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(mask)));
#endif
  typedef uint16_t Pairs __attribute__((vector_size(16)));
  typedef uint8_t Nibbles __attribute__((vector_size(8)));
  // Each pair of bytes shifted by four and cut to one byte keeps half of each: a nibble a byte.
  const Nibbles nibbles = __builtin_convertvector(reinterpret_cast<Pairs>(mask) >> 4, Nibbles);
  uint64_t bits;
  std::memcpy(&bits, &nibbles, sizeof bits);
  return bits & 0x1111111111111111;
}

// SpacedBits of the bytes before byte `count` (below 16), and of those from it on.
inline uint64_t SpacedBefore(std::size_t count) {
  return (uint64_t{1} << (kSpacing * count)) - 1;
}
inline uint64_t SpacedFrom(std::size_t count) {
  return ~SpacedBefore(count);
}

// Bit i for byte i of the mask. Each byte keeps one bit of its own, so the eight bytes of a half
// add up without carries, and one multiplication gathers their sum in its top byte.
inline uint32_t Bits(Vector mask) {
  if constexpr (kSpacing == 1) return static_cast<uint32_t>(SpacedBits(mask));
  const Vector weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const Halves weighted = reinterpret_cast<Halves>(mask & weights);
  constexpr uint64_t kGather = 0x0101010101010101;
  const auto low = static_cast<uint32_t>((weighted[0] * kGather) >> 56);
  const auto high = static_cast<uint32_t>((weighted[1] * kGather) >> 56);
  return low | high << 8;
}

}  // namespace tresk::base::bytes16
