#include "analysis/keyword_set.h"

#include <bit>
#include <stdexcept>

#include "common/text.h"

namespace tresk {

namespace {

// Every byte whose folded form is the folded character c.
template <typename Mark>
void ForEachByteFoldingTo(char c, Mark mark) {
  const char folded = FoldCase(c);
  mark(static_cast<unsigned char>(folded));
  if (folded >= 'A' && folded <= 'Z') mark(static_cast<unsigned char>(folded + 32));
}

}  // namespace

const std::array<unsigned char, 256> KeywordSet::kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (std::size_t c = 0; c < folded.size(); ++c) {
    folded[c] = static_cast<unsigned char>(FoldCase(static_cast<char>(c)));
  }
  return folded;
}();

KeywordSet::KeywordSet(std::initializer_list<std::string_view> keys) {
  if (keys.size() > kMaxKeys) throw std::invalid_argument("too many keywords");
  for (std::string_view key : keys) {
    if (key.empty()) throw std::invalid_argument("empty keyword");
    const uint32_t bit = uint32_t{1} << keys_.size();
    keys_.push_back(UpperCase(key));
    ForEachByteFoldingTo(key[0], [&](unsigned char b) { first_[b] |= bit; });
    if (key.size() == 1) {
      singleCharKeys_ |= bit;
      for (uint32_t& mask : second_) mask |= bit;
    } else {
      ForEachByteFoldingTo(key[1], [&](unsigned char b) { second_[b] |= bit; });
    }
  }
}

// Calls onMatch(position, key) for each occurrence of a wanted key, in text order; onMatch gives
// the keys still wanted afterwards, and the scan stops when none is.
template <typename OnMatch>
void KeywordSet::Scan(std::string_view text, uint32_t wanted, OnMatch onMatch) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (n == 0 || wanted == 0) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    uint32_t candidates = first_[bytes[i]] & second_[bytes[i + 1]] & wanted;
    while (candidates != 0) {
      const auto key = static_cast<std::size_t>(std::countr_zero(candidates));
      candidates &= candidates - 1;
      if (MatchesAt(bytes + i, n - i, key)) {
        wanted = onMatch(i, key);
        if (wanted == 0) return;
        candidates &= wanted;
      }
    }
  }
  // The last byte can only start a one-character key.
  uint32_t last = first_[bytes[n - 1]] & singleCharKeys_ & wanted;
  while (last != 0) {
    const auto key = static_cast<std::size_t>(std::countr_zero(last));
    last &= last - 1;
    wanted = onMatch(n - 1, key);
    last &= wanted;
  }
}

bool KeywordSet::AnyIn(std::string_view text) const {
  bool found = false;
  Scan(text, (keys_.size() == 32) ? ~uint32_t{0} : ((uint32_t{1} << keys_.size()) - 1),
       [&](std::size_t, std::size_t) {
         found = true;
         return uint32_t{0};
       });
  return found;
}

void KeywordSet::FirstPositions(std::string_view text, std::size_t* positions) const {
  for (std::size_t k = 0; k < keys_.size(); ++k) positions[k] = 0;
  uint32_t wanted = (keys_.size() == 32) ? ~uint32_t{0} : ((uint32_t{1} << keys_.size()) - 1);
  Scan(text, wanted, [&](std::size_t at, std::size_t key) {
    positions[key] = at + 1;
    wanted &= ~(uint32_t{1} << key);
    return wanted;
  });
}

}  // namespace tresk
