/*
 * Turns a list of keywords into the tables with which a single pass finds them all. The
 * constructor folds each key, picks the pair of characters that anchors it and sets the key's bit
 * in the tables for both bytes of that pair. Scan, in the header, looks up adjacent bytes there
 * and compares whole keys only at the hits; AnyIn and FirstPositions steer it by the mask of
 * wanted keys their callbacks return.
 */
#include "analysis/keyword_set.h"

#include <stdexcept>

#include "base/text.h"

namespace tresk::analysis {

namespace {

// Every byte whose folded form is the folded character c.
template <typename Mark>
void ForEachByteFoldingTo(unsigned char c, Mark mark) {
  const auto folded = static_cast<unsigned char>(base::FoldCase(static_cast<char>(c)));
  mark(folded);
  // A letter is marked in both cases, so the pass looks up raw text bytes without folding them:
  // 'N' marks 0x4E and 0x6E.
  if (folded >= 'A' && folded <= 'Z') mark(static_cast<unsigned char>(folded + 32));
}

// How common a (folded) byte is in log text, roughly: letters by their frequency in English in
// tenths of a percent, the blank as the most common character, digits and punctuation in
// between. Only the order matters: it picks the rarest pair of a key as its anchor.
unsigned Commonness(unsigned char c) {
  static constexpr unsigned kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                            67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c == ' ') return 180;
  if (c >= '0' && c <= '9') return 30;
  if (c < 0x80) return 10;
  return 3;
}

}  // namespace

const std::array<unsigned char, 256> KeywordSet::kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (std::size_t c = 0; c < folded.size(); ++c) {
    folded[c] = static_cast<unsigned char>(base::FoldCase(static_cast<char>(c)));
  }
  return folded;
}();

KeywordSet::KeywordSet(std::span<const std::string_view> keys, Anchor anchor) {
  if (keys.size() > kMaxKeys) throw std::invalid_argument("too many keywords");
  for (std::string_view key : keys) {
    if (key.empty()) throw std::invalid_argument("empty keyword");
    if (key.size() > UINT32_MAX - folded_.size()) throw std::invalid_argument("keyword too long");
    // The limit of 32 keys keeps this shift within the mask's width.
    const uint32_t bit = uint32_t{1} << count_;
    const std::string folded = base::UpperCase(key);
    offset_[count_] = static_cast<uint32_t>(folded_.size());
    length_[count_] = static_cast<uint32_t>(folded.size());
    folded_ += folded;
    for (const char c : folded) {
      const bool letter = c >= 'A' && c <= 'Z';
      // MatchesAt sets the 0x20 bits in the text and compares with lower_, so both strings must
      // stay byte for byte in step with folded_ for offset_ to serve all three.
      lower_ += letter ? static_cast<char>(c + 32) : c;
      letterBits_ += letter ? '\x20' : '\0';
    }
    all_ |= bit;

    if (folded.size() == 1) {
      oneCharKeys_ |= bit;
      ForEachByteFoldingTo(static_cast<unsigned char>(folded[0]),
                           [&](unsigned char b) { first_[b] |= bit; });
      // With any following byte accepted, the two look-ups find a one-character key by its own
      // byte alone.
      for (uint32_t& mask : second_) mask |= bit;
    } else {
      std::size_t best = 0;
      unsigned bestScore = UINT32_MAX;
      for (std::size_t j = 0; anchor == Anchor::Rarest && j + 1 < folded.size(); ++j) {
        // "SEND" scores 63*127 = 8001 for SE, 8509 for EN and 67*43 = 2881 for ND, so its anchor
        // starts at 2. A tie keeps the leftmost pair; Opening skips the loop and stays at 0.
        const unsigned score = Commonness(static_cast<unsigned char>(folded[j])) *
                               Commonness(static_cast<unsigned char>(folded[j + 1]));
        if (score < bestScore) {
          bestScore = score;
          best = j;
        }
      }
      anchor_[count_] = static_cast<uint32_t>(best);
      ForEachByteFoldingTo(static_cast<unsigned char>(folded[best]),
                           [&](unsigned char b) { first_[b] |= bit; });
      ForEachByteFoldingTo(static_cast<unsigned char>(folded[best + 1]),
                           [&](unsigned char b) { second_[b] |= bit; });
      // Keys that share an anchor pair share one entry, so the vector test does not repeat it.
      // Setting bit 5 also lets 0x1A pass for ':' (0x3A), which first_ and second_ then reject.
      const auto first = static_cast<uint8_t>(folded[best] | 0x20);
      const auto second = static_cast<uint8_t>(folded[best + 1] | 0x20);
      std::size_t p = 0;
      while (p < pairCount_ && !(pairFirst_[p][0] == first && pairSecond_[p][0] == second)) ++p;
      if (p == pairCount_) {
        pairFirst_[p].fill(first);
        pairSecond_[p].fill(second);
        ++pairCount_;
      }
    }
    ++count_;
  }
  // A one-character key has no pair: every byte is tested through the tables.
  if (oneCharKeys_ != 0) pairCount_ = 0;
}

bool KeywordSet::AnyIn(std::string_view text) const {
  bool found = false;
  Scan(text, all_, [&](std::size_t, std::size_t) {
    found = true;
    // An empty mask ends the scan at the first key found.
    return uint32_t{0};
  });
  return found;
}

void KeywordSet::FirstPositions(std::string_view text, std::size_t* positions) const {
  for (std::size_t k = 0; k < count_; ++k) positions[k] = 0;
  uint32_t wanted = all_;
  Scan(text, wanted, [&](std::size_t at, std::size_t key) {
    // Positions count from 1 so that 0 can mean absent. Clearing the key's bit keeps a later
    // occurrence from overwriting the first: with three keys, finding key 1 turns 0b111 into
    // 0b101, and the scan stops at 0.
    positions[key] = at + 1;
    wanted &= ~(uint32_t{1} << key);
    return wanted;
  });
}

}  // namespace tresk::analysis
