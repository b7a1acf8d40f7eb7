#pragma once
// Sixteen bytes tested at once, written once for every processor with the vector extensions of
// GCC and Clang: the compiler turns them into SSE2 on x86-64 (VEX-encoded AVX2 forms when built
// for such a processor) and into NEON on 64-bit ARM. The scans that use them keep a byte-at-a-
// time path, their reference, which a build with TRESK_SCALAR_SCAN uses alone.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(TRESK_SCALAR_SCAN)
#define TRESK_VECTOR_SCAN 1
#endif

namespace tresk::bytes16 {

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

// Bit 4i for byte i of the mask: one bit per byte, four apart, so a set bit's byte is its
// countr_zero / 4; 0 when no byte is set. Cheaper than Bits: on ARM one narrowing shift.
inline uint64_t SpacedBits(Vector mask) {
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
  return (uint64_t{1} << (4 * count)) - 1;
}
inline uint64_t SpacedFrom(std::size_t count) {
  return ~SpacedBefore(count);
}

// Bit i for byte i of the mask. Each byte keeps one bit of its own, so the eight bytes of a half
// add up without carries, and one multiplication gathers their sum in its top byte.
inline uint32_t Bits(Vector mask) {
  const Vector weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const Halves weighted = reinterpret_cast<Halves>(mask & weights);
  constexpr uint64_t kGather = 0x0101010101010101;
  const auto low = static_cast<uint32_t>((weighted[0] * kGather) >> 56);
  const auto high = static_cast<uint32_t>((weighted[1] * kGather) >> 56);
  return low | high << 8;
}

}  // namespace tresk::bytes16
