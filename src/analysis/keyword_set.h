#pragma once
// Several keywords looked for in one pass over a text, with the letter folding of FindText (only
// a to z fold). Used where a line or a call record is tested for many keywords at once: one pass
// instead of one per keyword, and no folded copy of the text.
//
// Each key is anchored on the pair of adjacent characters in it that is least common in log
// text ("ND" of "Send", "AX" of "Max Packet: "); the pass tests every pair of bytes of the text
// against all anchors at once with two table look-ups, and compares a key with the text only
// where its anchor stands. The vector path (base/byte_vectors.h) tests sixteen positions against
// the anchor pairs at once and reads the tables only where some anchor pair stands; the byte-at-
// a-time loop is its reference, and the whole scan of a build without vectors.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_vectors.h"

namespace tresk::analysis {

class KeywordSet {
 public:
  static constexpr std::size_t kMaxKeys = 32;

  // Where each key is anchored. Opening: on its first two characters; best where the scan
  // usually stops at the first key found near the start of a short text (the line filter), and
  // where keys share their openings. Rarest: on its least common pair; best over whole texts
  // searched for every key (a call record).
  enum class Anchor { Opening, Rarest };

  // Keys in the order in which their positions are given; none empty, at most kMaxKeys.
  explicit KeywordSet(std::span<const std::string_view> keys, Anchor anchor = Anchor::Rarest);
  KeywordSet(std::initializer_list<std::string_view> keys, Anchor anchor = Anchor::Rarest)
      : KeywordSet(std::span<const std::string_view>(keys.begin(), keys.size()), anchor) {}

  std::size_t size() const { return count_; }
  // Bit k set for each key k.
  uint32_t all() const { return all_; }

  // True when the text holds at least one of the keys.
  bool AnyIn(std::string_view text) const;

  // For each key, in order, the position (from 1) of its first occurrence in text, or 0, as
  // FindText would give it; positions must have room for size() values.
  void FirstPositions(std::string_view text, std::size_t* positions) const;

  // Calls onMatch(offset, key) for occurrences of the wanted keys (bit k for key k), offset
  // counting from 0; onMatch gives the keys still wanted afterwards, and the scan stops when none
  // is. The occurrences of one key come in text order, so the first call for a key is its first
  // occurrence; those of different keys may interleave out of order.
  template <typename OnMatch>
  void Scan(std::string_view text, uint32_t wanted, OnMatch onMatch) const;

 private:
  bool MatchesAt(const unsigned char* text, std::size_t left, std::size_t key) const {
    const std::size_t length = length_[key];
    if (length > left) return false;
    const std::size_t offset = offset_[key];
    std::size_t j = 0;
    // Eight bytes at a time: setting bit 5 of the text's bytes where the key has a letter makes
    // either case of that letter equal to the key's lower case, and nothing else.
    for (; j + 8 <= length; j += 8) {
      uint64_t word;
      uint64_t lower;
      uint64_t letters;
      std::memcpy(&word, text + j, 8);
      std::memcpy(&lower, lower_.data() + offset + j, 8);
      std::memcpy(&letters, letterBits_.data() + offset + j, 8);
      if ((word | letters) != lower) return false;
    }
    const unsigned char* k = reinterpret_cast<const unsigned char*>(folded_.data()) + offset;
    for (; j < length; ++j) {
      if (kFolded[text[j]] != k[j]) return false;
    }
    return true;
  }
  // The keys among candidates whose anchor stands at position i: onMatch for those that match.
  template <typename OnMatch>
  bool Try(const unsigned char* text, std::size_t n, std::size_t i, uint32_t candidates,
           uint32_t& wanted, OnMatch& onMatch) const;

  static const std::array<unsigned char, 256> kFolded;

  std::size_t count_ = 0;
  uint32_t all_ = 0;
  uint32_t oneCharKeys_ = 0;
  // Bit k of first_[c] / second_[c]: byte c is the first / second character of key k's anchor
  // (every byte is the missing second character of a one-character key).
  std::array<uint32_t, 256> first_{};
  std::array<uint32_t, 256> second_{};
  std::string folded_;      // the keys, folded to upper case, one after the other
  std::string lower_;       // the same with a to z in lower case
  std::string letterBits_;  // 0x20 where the key has a letter, else 0
  std::array<uint32_t, kMaxKeys> offset_{};
  std::array<uint32_t, kMaxKeys> length_{};
  std::array<uint32_t, kMaxKeys> anchor_{};  // where in the key its anchor pair starts
  // The distinct anchor pairs, each byte with bit 5 set (a to z and A to Z then compare equal;
  // other bytes may too, which the tables sort out), repeated across 16 bytes for the vector
  // test. None when a key has one character.
  std::size_t pairCount_ = 0;
  alignas(16) std::array<std::array<uint8_t, 16>, kMaxKeys> pairFirst_{};
  alignas(16) std::array<std::array<uint8_t, 16>, kMaxKeys> pairSecond_{};
};

template <typename OnMatch>
bool KeywordSet::Try(const unsigned char* text, std::size_t n, std::size_t i, uint32_t candidates,
                     uint32_t& wanted, OnMatch& onMatch) const {
  while (candidates != 0) {
    const auto key = static_cast<std::size_t>(std::countr_zero(candidates));
    candidates &= candidates - 1;
    const std::size_t anchor = anchor_[key];
    if (i < anchor) continue;
    const std::size_t start = i - anchor;
    if (MatchesAt(text + start, n - start, key)) {
      wanted = onMatch(start, key);
      if (wanted == 0) return false;
      candidates &= wanted;
    }
  }
  return true;
}

template <typename OnMatch>
void KeywordSet::Scan(std::string_view text, uint32_t wanted, OnMatch onMatch) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  wanted &= all_;
  if (n == 0 || wanted == 0) return;
  std::size_t i = 0;
#if TRESK_VECTOR_SCAN
  if (pairCount_ != 0) {
    const base::bytes16::Vector bit5 = base::bytes16::Splat(0x20);
    // Bit kSpacing * j: an anchor pair may stand at position i + j.
    auto anchorsAt = [&](const unsigned char* at) {
      const base::bytes16::Vector a = base::bytes16::Load(at) | bit5;
      const base::bytes16::Vector b = base::bytes16::Load(at + 1) | bit5;
      base::bytes16::Vector hit{};
      for (std::size_t p = 0; p < pairCount_; ++p) {
        hit |= base::bytes16::Equal(a, base::bytes16::Load(pairFirst_[p].data())) &
               base::bytes16::Equal(b, base::bytes16::Load(pairSecond_[p].data()));
      }
      return base::bytes16::SpacedBits(hit);
    };
    auto tryBits = [&](uint64_t bits, std::size_t base) {
      while (bits != 0) {
        const std::size_t at =
            base + static_cast<std::size_t>(std::countr_zero(bits)) / base::bytes16::kSpacing;
        bits &= bits - 1;
        const uint32_t candidates = first_[bytes[at]] & second_[bytes[at + 1]] & wanted;
        if (candidates != 0 && !Try(bytes, n, at, candidates, wanted, onMatch)) return false;
      }
      return true;
    };
    if (n >= 17) {
      for (; i + 17 <= n; i += 16) {
        if (!tryBits(anchorsAt(bytes + i), i)) return;
      }
      if (i + 1 < n) {
        // The rest: the last 17 bytes, without the positions already tested.
        const std::size_t last = n - 17;
        tryBits(anchorsAt(bytes + last) & base::bytes16::SpacedFrom(i - last), last);
      }
      return;
    }
    if (n >= 2) {
      // A short text is tested in one step on a copy, so no byte beyond its end is read.
      alignas(16) unsigned char copy[32] = {};
      std::memcpy(copy, bytes, n);
      tryBits(anchorsAt(copy) & base::bytes16::SpacedBefore(n - 1), 0);
      return;
    }
  }
#endif
  for (; i + 1 < n; ++i) {
    const uint32_t candidates = first_[bytes[i]] & second_[bytes[i + 1]] & wanted;
    if (candidates != 0 && !Try(bytes, n, i, candidates, wanted, onMatch)) return;
  }
  // The last byte can only be the anchor of a one-character key.
  Try(bytes, n, n - 1, first_[bytes[n - 1]] & oneCharKeys_ & wanted, wanted, onMatch);
}

}  // namespace tresk::analysis
