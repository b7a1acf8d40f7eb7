#pragma once
// Several keywords looked for in one pass over a text, with the letter folding of FindText (only
// a to z fold). Used where a line or a call record is tested for many keywords at once: one pass
// instead of one per keyword, and no folded copy of the text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tresk {

class KeywordSet {
 public:
  static constexpr std::size_t kMaxKeys = 32;

  // Keys in the order in which their positions are given; none empty, at most kMaxKeys.
  KeywordSet(std::initializer_list<std::string_view> keys);

  std::size_t size() const { return keys_.size(); }

  // True when the text holds at least one of the keys.
  bool AnyIn(std::string_view text) const;

  // For each key, in order, the position (from 1) of its first occurrence in text, or 0, as
  // FindText would give it; positions must have room for size() values.
  void FirstPositions(std::string_view text, std::size_t* positions) const;

 private:
  // Bit k of first_[c] / second_[c]: byte c matches the first / second character of key k
  // (every byte "matches" the missing second character of a one-character key).
  std::array<uint32_t, 256> first_{};
  std::array<uint32_t, 256> second_{};
  uint32_t singleCharKeys_ = 0;
  std::vector<std::string> keys_;  // folded to upper case

  bool MatchesAt(const unsigned char* text, std::size_t left, std::size_t key) const {
    const std::string& k = keys_[key];
    if (k.size() > left) return false;
    // The first two characters were matched by the tables.
    for (std::size_t j = 2; j < k.size(); ++j) {
      if (kFolded[text[j]] != static_cast<unsigned char>(k[j])) return false;
    }
    return true;
  }
  static const std::array<unsigned char, 256> kFolded;
  template <typename OnMatch>
  void Scan(std::string_view text, uint32_t wanted, OnMatch onMatch) const;
};

}  // namespace tresk
