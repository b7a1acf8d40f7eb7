#include "analysis/call_record.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "analysis/keyword_set.h"
#include "base/byte_vectors.h"
#include "platform/line_reader.h"

namespace tresk::analysis {

namespace {

const KeywordSet& FilterKeywords() {
  // Most lines hold a keyword near their start: the scan tests openings and stops at the first.
  static const KeywordSet keys{kFilterKeywords, KeywordSet::Anchor::Opening};
  return keys;
}

// The filter keywords (bits 0 to 5) and the record keywords after "@" (bits 6 on, in
// RecordKeys order), so one pass over a line both filters it and finds the keywords the
// accumulation reads. As one set, for the rare line too long for the short-line scan below;
// anchored on rarest pairs, since such a line is mostly searched to its end.
constexpr std::size_t kFilterKeys = kFilterKeywords.size();
constexpr uint32_t kFilterBits = (uint32_t{1} << kFilterKeys) - 1;
constexpr uint32_t kAllWords = (uint32_t{1} << kRecordWordCount) - 1;

const KeywordSet& LineKeywords() {
  static const KeywordSet keys{kLineKeywords, KeywordSet::Anchor::Rarest};
  return keys;
}

// The result of scanning one line: whether it holds a filter keyword, and for each record
// keyword sought (bit k for RecordKeys key k + 1) the offset of its first occurrence.
struct LineFinds {
  bool retained = false;
  uint32_t seen = 0;
  std::array<std::size_t, kRecordWordCount> at{};
};

// Any line: the general keyword set.
void ScanAnyLine(std::string_view text, uint32_t words, LineFinds& finds) {
  LineKeywords().Scan(text, kFilterBits | (words << kFilterKeys),
                      [&](std::size_t offset, std::size_t key) {
                        if (key < kFilterKeys) {
                          finds.retained = true;
                        } else {
                          finds.at[key - kFilterKeys] = offset;
                          finds.seen |= uint32_t{1} << (key - kFilterKeys);
                        }
                        uint32_t still = (words & ~finds.seen) << kFilterKeys;
                        if (!finds.retained) still |= kFilterBits;
                        return still;
                      });
}

#if TRESK_VECTOR_SCAN

// The short lines that make up nearly all of a day file, scanned with the keywords' patterns
// built in: every position where the first two letters of a filter keyword, or of a record
// keyword that begins with none, stand is found sixteen at a time, and the keywords that open
// there are compared eight bytes at a time. A record keyword that begins with a filter keyword
// ("Send OK") is compared only where that one matched.
constexpr std::size_t kShortLine = 128;

// A keyword of up to 16 characters as two words, for comparing with 16 bytes of text: the text's
// bytes, with bit 5 set where the key has a letter and cleared beyond its end, equal `lower`.
struct Pattern {
  uint64_t lower[2] = {0, 0};
  uint64_t letters[2] = {0, 0};
  uint64_t keep[2] = {0, 0};
  std::size_t length = 0;
};

constexpr bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr Pattern MakePattern(std::string_view key) {
  Pattern p;
  p.length = key.size();
  for (std::size_t i = 0; i < key.size() && i < 16; ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    const bool letter = IsLetter(c);
    const uint64_t shift = 8 * (i % 8);
    p.lower[i / 8] |= static_cast<uint64_t>(letter ? (c | 0x20) : c) << shift;
    if (letter) p.letters[i / 8] |= uint64_t{0x20} << shift;
    p.keep[i / 8] |= uint64_t{0xff} << shift;
  }
  return p;
}

// Whether the key stands at text[j] (text holds at least 16 readable bytes from j on).
inline bool Matches(const unsigned char* text, std::size_t j, std::size_t n, const Pattern& p) {
  if (p.length > n - j) return false;
  uint64_t w0;
  std::memcpy(&w0, text + j, 8);
  if (((w0 | p.letters[0]) & p.keep[0]) != p.lower[0]) return false;
  if (p.length <= 8) return true;
  uint64_t w1;
  std::memcpy(&w1, text + j + 8, 8);
  return ((w1 | p.letters[1]) & p.keep[1]) == p.lower[1];
}

// The same for a text followed by its line end (a CR or an LF): a key that runs past the text
// differs there, since no key holds either byte, so the key's length needs no test.
inline bool MatchesBeforeLineEnd(const unsigned char* text, std::size_t j, const Pattern& p) {
  uint64_t w0;
  std::memcpy(&w0, text + j, 8);
  if (((w0 | p.letters[0]) & p.keep[0]) != p.lower[0]) return false;
  if (p.length <= 8) return true;
  uint64_t w1;
  std::memcpy(&w1, text + j + 8, 8);
  return ((w1 | p.letters[1]) & p.keep[1]) == p.lower[1];
}

constexpr bool HoldsNoLineEnd() {
  for (std::string_view key : kLineKeywords) {
    for (const char c : key) {
      // A letter is compared with bit 5 set, which neither byte has.
      if (c == '\r' || c == '\n') return false;
    }
  }
  return true;
}
static_assert(HoldsNoLineEnd());

// One keyword the short-line scan looks for where its opening stands: a filter keyword, with
// the record keywords that begin with it, or a record keyword that begins with none.
struct ShortLineKey {
  Pattern pattern;
  char opening[2] = {};  // its first two characters, bit 5 set
  bool filter = false;
  uint32_t word = 0;   // a record keyword's own bit (RecordKeys key k: bit k - 1)
  uint32_t words = 0;  // a filter keyword's record keywords
};

constexpr std::size_t CountStandaloneWords() {
  std::size_t count = 0;
  for (std::size_t k = 1; k < RecordKeys::kCount; ++k) {
    if (FilterKeywordOpening(RecordKeys::kWords[k]) == kFilterKeywords.size()) ++count;
  }
  return count;
}

constexpr ShortLineKey MakeShortLineKey(std::string_view key) {
  ShortLineKey entry;
  entry.pattern = MakePattern(key);
  for (std::size_t i = 0; i < 2; ++i) entry.opening[i] = static_cast<char>(key[i] | 0x20);
  return entry;
}

constexpr auto kShortLineKeys = [] {
  std::array<ShortLineKey, kFilterKeywords.size() + CountStandaloneWords()> keys{};
  for (std::size_t k = 0; k < kFilterKeywords.size(); ++k) {
    keys[k] = MakeShortLineKey(kFilterKeywords[k]);
    keys[k].filter = true;
  }
  std::size_t next = kFilterKeywords.size();
  for (std::size_t k = 1; k < RecordKeys::kCount; ++k) {
    const uint32_t bit = uint32_t{1} << (k - 1);
    const std::size_t opening = FilterKeywordOpening(RecordKeys::kWords[k]);
    if (opening < kFilterKeywords.size()) {
      keys[opening].words |= bit;
    } else {
      keys[next] = MakeShortLineKey(RecordKeys::kWords[k]);
      keys[next].word = bit;
      ++next;
    }
  }
  return keys;
}();

constexpr auto kWordPatterns = [] {
  std::array<Pattern, kRecordWordCount> patterns{};
  for (std::size_t k = 0; k < kRecordWordCount; ++k) {
    patterns[k] = MakePattern(RecordKeys::kWords[k + 1]);
  }
  return patterns;
}();

constexpr bool FitsShortLineScan() {
  for (std::string_view key : kLineKeywords) {
    if (key.size() < 3 || key.size() > 16) return false;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!IsLetter(static_cast<unsigned char>(key[i]))) return false;
    }
  }
  return true;
}
// Three letters open every keyword (the map marks them, and a hash of the three tells the keys
// apart), and two pattern words hold any of them.
static_assert(FitsShortLineScan());

constexpr std::size_t kShortestKey = [] {
  std::size_t shortest = 16;
  for (const ShortLineKey& key : kShortLineKeys) {
    shortest = key.pattern.length < shortest ? key.pattern.length : shortest;
  }
  return shortest;
}();

// The record keyword of bit `bit` where text[j] may hold it, unless it was found already.
struct WordFinder {
  const unsigned char* text;
  std::size_t n;
  uint32_t& wanted;
  LineFinds& finds;

  template <std::size_t Word>
  void Try(std::size_t j) const {
    constexpr uint32_t kBit = uint32_t{1} << Word;
    if ((wanted & kBit) == 0 || !Matches(text, j, n, kWordPatterns[Word])) return;
    finds.at[Word] = j;
    finds.seen |= kBit;
    wanted &= ~kBit;
  }
  template <std::size_t... Word>
  void TryEach(uint32_t words, std::size_t j, std::index_sequence<Word...>) const {
    ((((words >> Word) & 1) != 0 ? Try<Word>(j) : void()), ...);
  }
};

// Where the opening of key K may stand among 16 positions (x, y: the bytes at each position and
// the one after it, bit 5 set); nothing when it is a record keyword no longer wanted.
template <std::size_t K>
inline base::bytes16::Vector OpeningAt(base::bytes16::Vector x, base::bytes16::Vector y,
                                       uint32_t wanted) {
  constexpr ShortLineKey kKey = kShortLineKeys[K];
  if constexpr (!kKey.filter) {
    if ((wanted & kKey.word) == 0) return base::bytes16::Vector{};
  }
  const auto is = [](base::bytes16::Vector v, char c) {
    return base::bytes16::Equal(v, static_cast<uint8_t>(c));
  };
  return is(x, kKey.opening[0]) & is(y, kKey.opening[1]);
}

template <std::size_t... K>
inline base::bytes16::Vector OpeningsAt(base::bytes16::Vector x, base::bytes16::Vector y,
                                        uint32_t wanted, std::index_sequence<K...>) {
  base::bytes16::Vector hit{};
  ((hit |= OpeningAt<K>(x, y, wanted)), ...);
  return hit;
}

// The keys whose opening begins with `first` compared at text[j].
template <std::size_t K>
inline void KeyAt(char first, std::size_t j, const WordFinder& words, LineFinds& finds) {
  constexpr ShortLineKey kKey = kShortLineKeys[K];
  if (first != kKey.opening[0]) return;
  constexpr auto kWords = std::make_index_sequence<kRecordWordCount>();
  if constexpr (kKey.filter) {
    if (!Matches(words.text, j, words.n, kKey.pattern)) return;
    finds.retained = true;
    words.TryEach(kKey.words, j, kWords);
  } else {
    words.TryEach(kKey.word, j, kWords);
  }
}

template <std::size_t... K>
inline void KeysAt(char first, std::size_t j, const WordFinder& words, LineFinds& finds,
                   std::index_sequence<K...>) {
  (KeyAt<K>(first, j, words, finds), ...);
}

// The keywords' openings as the line reader maps them: those of kShortLineKeys, in that order.
constexpr auto kOpeningKeys = [] {
  std::array<std::string_view, kShortLineKeys.size()> keys{};
  std::size_t next = 0;
  for (std::string_view key : kFilterKeywords) keys[next++] = key;
  for (std::size_t k = 1; k < RecordKeys::kCount; ++k) {
    if (FilterKeywordOpening(RecordKeys::kWords[k]) == kFilterKeywords.size()) {
      keys[next++] = RecordKeys::kWords[k];
    }
  }
  return keys;
}();
static_assert(kOpeningKeys.size() <= platform::Openings::kMax);
constexpr platform::Openings kOpenings = platform::MakeOpenings(kOpeningKeys);

// Where the map marks an opening, the one key that may stand there, by a hash of its three
// characters (bit 5 set) that gives each key of kShortLineKeys a slot of its own: a key stands
// there only when its opening does, and its comparison rules out any other three characters.
constexpr uint32_t kOpeningHash = 0x8b2dfc99;
constexpr std::size_t OpeningSlot(uint32_t three) {
  return static_cast<std::size_t>(((three | 0x202020u) * kOpeningHash) >> 29);
}
constexpr auto kKeyOfSlot = [] {
  std::array<uint8_t, 8> keys{};
  std::array<bool, 8> taken{};
  for (std::size_t k = 0; k < kShortLineKeys.size(); ++k) {
    const uint32_t three = static_cast<uint32_t>(kShortLineKeys[k].pattern.lower[0] & 0xffffff);
    const std::size_t slot = OpeningSlot(three);
    if (taken[slot]) throw "two keys share a slot: choose another kOpeningHash";
    taken[slot] = true;
    keys[slot] = static_cast<uint8_t>(k);
  }
  return keys;
}();
static_assert(kShortLineKeys.size() <= 8);

// The scan of a line in the reader's block: the keys are compared where the map marks an
// opening, and a line without a mark is passed over. Reads up to 16 bytes past the end of the
// text, which the reader's padding holds; its line end follows it (LineReader::Mapped).
struct MappedLineScan {
  MappedLineScan(const char* line, std::size_t length, uint32_t words)
      : text(reinterpret_cast<const unsigned char*>(line)), n(length), wanted(words) {}

  const unsigned char* text;
  std::size_t n;
  uint32_t wanted;  // the record keywords still sought
  bool retained = false;
  uint32_t seen = 0;
  std::array<std::size_t, kRecordWordCount> at;  // where seen; nothing else is read

  template <std::size_t Word>
  [[gnu::always_inline]] void TryWord(std::size_t j) {
    constexpr uint32_t kBit = uint32_t{1} << Word;
    if ((wanted & kBit) == 0 || !MatchesBeforeLineEnd(text, j, kWordPatterns[Word])) return;
    at[Word] = j;
    seen |= kBit;
    wanted &= ~kBit;
  }
  template <std::size_t... Word>
  [[gnu::always_inline]] void TryWords(uint32_t words, std::size_t j,
                                       std::index_sequence<Word...>) {
    ((((words >> Word) & 1) != 0 ? TryWord<Word>(j) : void()), ...);
  }
  template <std::size_t K>
  [[gnu::always_inline]] void Key(std::size_t j) {
    if constexpr (K < kShortLineKeys.size()) {
      constexpr ShortLineKey kKey = kShortLineKeys[K];
      constexpr auto kWords = std::make_index_sequence<kRecordWordCount>();
      if constexpr (kKey.filter) {
        if (!MatchesBeforeLineEnd(text, j, kKey.pattern)) return;
        retained = true;
        TryWords(kKey.words, j, kWords);
      } else {
        TryWords(kKey.word, j, kWords);
      }
    }
  }
  template <std::size_t Slot>
  [[gnu::always_inline]] void KeyOfSlot(std::size_t j) {
    Key<kKeyOfSlot[Slot]>(j);
  }
  [[gnu::always_inline]] void At(std::size_t j) {
    uint32_t three;
    std::memcpy(&three, text + j, 4);
    switch (OpeningSlot(three & 0xffffff)) {
      case 0:
        KeyOfSlot<0>(j);
        break;
      case 1:
        KeyOfSlot<1>(j);
        break;
      case 2:
        KeyOfSlot<2>(j);
        break;
      case 3:
        KeyOfSlot<3>(j);
        break;
      case 4:
        KeyOfSlot<4>(j);
        break;
      case 5:
        KeyOfSlot<5>(j);
        break;
      case 6:
        KeyOfSlot<6>(j);
        break;
      case 7:
        KeyOfSlot<7>(j);
        break;
      default:
        __builtin_unreachable();  // a slot has three bits
    }
  }
  static constexpr std::size_t kWindow = platform::LineReader::kWindow;
  // The line's marks as the reader gives them (OpeningsFrom(text)); a line longer than their
  // window (a few in a day file) on its own.
  [[gnu::always_inline]] void Run(uint64_t marks, const platform::LineReader& reader) {
    if (n > kWindow) [[unlikely]] {
      if (n > 2 * kWindow) {
        *this = RunLonger(*this, marks, reader);
        return;
      }
      // A line of two windows (a call's first line, as a rule) here too.
      for (uint64_t bits = marks & ((uint64_t{1} << kWindow) - 1); bits != 0; bits &= bits - 1) {
        At(static_cast<std::size_t>(std::countr_zero(bits)));
      }
      const uint64_t more = reader.OpeningsFrom(reinterpret_cast<const char*>(text) + kWindow);
      for (uint64_t bits = more & ((uint64_t{1} << (n - kWindow)) - 1); bits != 0;
           bits &= bits - 1) {
        At(kWindow + static_cast<std::size_t>(std::countr_zero(bits)));
      }
      return;
    }
    for (uint64_t bits = marks & ((uint64_t{1} << n) - 1); bits != 0; bits &= bits - 1) {
      At(static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  // A copy, so the scan of the usual line keeps its state in registers.
  [[gnu::noinline]] static MappedLineScan RunLonger(MappedLineScan scan, uint64_t marks,
                                                    const platform::LineReader& reader) {
    for (std::size_t i = 0;; i += kWindow) {
      if (i > 0) marks = reader.OpeningsFrom(reinterpret_cast<const char*>(scan.text) + i);
      const std::size_t count = scan.n - i < kWindow ? scan.n - i : kWindow;
      for (uint64_t bits = marks & ((uint64_t{1} << count) - 1); bits != 0; bits &= bits - 1) {
        scan.At(i + static_cast<std::size_t>(std::countr_zero(bits)));
      }
      if (scan.n - i <= kWindow || (scan.retained && scan.wanted == 0)) return scan;
    }
  }
};

// Reads up to 32 bytes past the end of text: in place when they are readable, else on a copy.
void ScanShortLine(std::string_view text, bool readableAfter, uint32_t words, LineFinds& finds) {
  const std::size_t n = text.size();
  alignas(16) unsigned char padded[kShortLine + 32];
  const unsigned char* copy = reinterpret_cast<const unsigned char*>(text.data());
  if (!readableAfter) {
    std::memcpy(padded, text.data(), n);
    std::memset(padded + n, 0, 32);
    copy = padded;
  }
  uint32_t wanted = words;
  const WordFinder finder{copy, n, wanted, finds};
  constexpr auto kKeys = std::make_index_sequence<kShortLineKeys.size()>();
  const base::bytes16::Vector bit5 = base::bytes16::Splat(0x20);
  // No key begins where fewer bytes than the shortest are left.
  if (n < kShortestKey) return;
  const std::size_t last = n - kShortestKey;  // the last position a key may begin at
  for (std::size_t i = 0; i <= last; i += 16) {
    const base::bytes16::Vector x = base::bytes16::Load(copy + i) | bit5;
    const base::bytes16::Vector y = base::bytes16::Load(copy + i + 1) | bit5;
    // Two characters of each opening: a third would rule out some words of modem chatter ("re"
    // of "retrying") for more than it saves on a day file's lines.
    uint64_t bits = base::bytes16::SpacedBits(OpeningsAt(x, y, wanted, kKeys));
    if (last - i < 15) bits &= base::bytes16::SpacedBefore(last - i + 1);
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t j =
          i + static_cast<std::size_t>(std::countr_zero(bits)) / base::bytes16::kSpacing;
      KeysAt(static_cast<char>(copy[j] | 0x20), j, finder, finds, kKeys);
    }
    if (finds.retained && wanted == 0) return;
  }
}

#endif

void ScanLine(std::string_view text, bool readableAfter, uint32_t words, LineFinds& finds) {
#if TRESK_VECTOR_SCAN
  if (text.size() <= kShortLine) {
    ScanShortLine(text, readableAfter, words, finds);
    return;
  }
#endif
  (void)readableAfter;
  ScanAnyLine(text, words, finds);
}

}  // namespace

bool OpensCallRecord(std::string_view line) {
  const std::string_view text = RecordText(line);
  return MarksCallStart(text) && IsRetainedLine(text);
}

bool IsRetainedLine(std::string_view line) {
  return FilterKeywords().AnyIn(line);
}

RecordBuffer::~RecordBuffer() {
  std::free(data_);
}

void RecordBuffer::Reserve(std::size_t needed) {
  if (needed <= capacity_) return;
  std::size_t grown = capacity_ < 4096 ? 4096 : capacity_;
  while (grown < needed) {
    if (grown > static_cast<std::size_t>(-1) / 2) {
      grown = needed;
      break;
    }
    grown *= 2;
  }
  // realloc rather than new + copy: large blocks are moved by remapping their pages.
  void* moved = std::realloc(data_, grown);
  if (moved == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(moved);
  capacity_ = grown;
  ++growths_;
}

inline void CallRecordAssembler::Restart() {
  record_.clear();
  keys_ = RecordKeys{};
  missing_ = kAllWords;
  droppedLength_ = 0;
}

// In line in the loop over a block's lines too: a call's first line is one line in twelve.
[[gnu::always_inline]] inline void CallRecordAssembler::StartRecord(std::string_view line) {
  if (!record_.empty() && record_.view().front() == '*' && keys_.position[RecordKeys::kAt] > 0) {
    HandOver();
  }
  Restart();
  static_assert(sizeof(dropped_) == kDroppedColumns);
  std::memcpy(dropped_, line.data(), kDroppedColumns);
  droppedLength_ = kDroppedColumns;
}

template <std::size_t kFixed>
[[gnu::always_inline]] inline void CallRecordAssembler::Append(
    std::string_view text, uint32_t seen, const std::array<std::size_t, kRecordWordCount>& at) {
  const bool lineBreak = !record_.empty();
  const std::size_t base = record_.size() + (lineBreak ? 2 : 0) + 1;  // positions count from 1
  record_.AppendFixed<kFixed>(lineBreak, text);
  for (uint32_t found = seen & missing_; found != 0; found &= found - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(found));
    keys_.position[k + 1] = base + at[k];
  }
  missing_ &= ~seen;
  if (keys_.position[RecordKeys::kAt] == 0) {
    std::size_t from = 0;
#if TRESK_VECTOR_SCAN
    if constexpr (kFixed == 64) {
      // A mapped line, readable for 64 bytes: those searched in four vectors with no call (the
      // "@" of a call stands in its first line, near the start).
      uint64_t signs = 0;
      for (std::size_t part = 0; part < 4; ++part) {
        const base::bytes16::Vector bytes = base::bytes16::Load(text.data() + 16 * part);
        signs |= uint64_t{base::bytes16::Bits(base::bytes16::Equal(bytes, '@'))} << (16 * part);
      }
      if (text.size() < kFixed) signs &= (uint64_t{1} << text.size()) - 1;
      if (signs != 0) {
        keys_.position[RecordKeys::kAt] = base + static_cast<std::size_t>(std::countr_zero(signs));
        return;
      }
      from = kFixed;
    }
#endif
    if (from < text.size()) {
      if (const void* sign = std::memchr(text.data() + from, '@', text.size() - from)) {
        keys_.position[RecordKeys::kAt] =
            base + static_cast<std::size_t>(static_cast<const char*>(sign) - text.data());
      }
    }
  }
}

#if TRESK_VECTOR_SCAN

// In line in the loop over a block's lines, which then costs no call a line. marks: the reader's
// OpeningsFrom(the line's record text), whatever the line's length.
[[gnu::always_inline]] inline bool CallRecordAssembler::AddMappedLine(
    std::string_view line, uint64_t marks, const platform::LineReader& reader) {
  // A line with no mark in its text holds no keyword: decided before anything else is looked at.
  const std::size_t n = line.size() - kDroppedColumns;
  if (line.size() > kDroppedColumns &&
      (n > MappedLineScan::kWindow || (marks & ((uint64_t{1} << n) - 1)) != 0)) {
    const char* text = line.data() + kDroppedColumns;
    const bool starts = text[0] == '*';
    MappedLineScan scan(text, n, starts ? kAllWords : missing_);
    scan.Run(marks, reader);
    if (scan.retained) {
      if (starts) StartRecord(line);
      // A usual line's text is copied as one block of the bytes that follow it in the block.
      static_assert(kDroppedColumns + RecordBuffer::kMostFixed <=
                    platform::LineReader::kReadableFromMappedLine);
      Append<RecordBuffer::kMostFixed>(std::string_view(text, n), scan.seen, scan.at);
      return starts;
    }
  }
  // An emptied line still adds its line break once the record has begun.
  if (!record_.empty()) record_.AppendLine(true, {}, true);
  return false;
}

bool CallRecordAssembler::AddMapped(std::string_view line, const platform::LineReader& reader) {
  // A line no longer than its dropped columns looks at no mark.
  const uint64_t marks =
      line.size() > kDroppedColumns ? reader.OpeningsFrom(line.data() + kDroppedColumns) : 0;
  return AddMappedLine(line, marks, reader);
}

#else

// No map in this build: the reader never maps a line.
bool CallRecordAssembler::AddMapped(std::string_view line, const platform::LineReader&) {
  return Add(line, true);
}

#endif

template <typename Follow>
[[gnu::always_inline]] inline void CallRecordAssembler::LinesBefore(platform::LineReader& reader,
                                                                    std::string_view dosName,
                                                                    uint64_t until,
                                                                    Follow& follow) {
  std::string_view line;
  for (;;) {
#if TRESK_VECTOR_SCAN
    if (reader.watched() != nullptr) {
      reader.TakeMappedLinesOfBlockBefore<kDroppedColumns>(
          until, [&](std::string_view held, uint64_t marks) __attribute__((always_inline)) {
            follow(held, AddMappedLine(held, marks, reader));
            return true;
          });
    } else
#endif
    {
      reader.TakeLinesOfBlockBefore(until, [&](std::string_view held) {
        follow(held, Add(held, true));
        return true;
      });
    }
    // The block's last line, one carried over from block to block, or the end.
    if (reader.Position() >= until || !platform::NextLineOf(reader, dosName, line)) return;
    follow(line, AddReaderLine(line, reader));
  }
}

[[gnu::always_inline]] inline void CallRecordAssembler::AddLinesOfBlocks(
    platform::LineReader& reader, std::string_view dosName) {
  NoLineFollower none;
  LinesBefore(reader, dosName, kNoEnd, none);
}

template <typename Follow>
void CallRecordAssembler::AddLinesBefore(platform::LineReader& reader, std::string_view dosName,
                                         uint64_t until, Follow& follow) {
  if (&reader != watching_) Watch(reader);
  LinesBefore(reader, dosName, until, follow);
}

template void CallRecordAssembler::AddLinesBefore(platform::LineReader&, std::string_view, uint64_t,
                                                  NoLineFollower&);
template void CallRecordAssembler::AddLinesBefore(platform::LineReader&, std::string_view, uint64_t,
                                                  CallLines&);

// The wider forms of the loop on x86-64 but for Windows, as the wide forms of the map.
#if TRESK_VECTOR_SCAN && defined(__x86_64__) && !defined(_WIN32)
#define TRESK_WIDE_LOOP 1
#endif

bool CallRecordAssembler::WideLoop() {
#if TRESK_WIDE_LOOP
  const platform::ScanPath path = platform::CurrentScanPath();
  static const bool bmi = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return bmi && (path == platform::ScanPath::kAvx2 || path == platform::ScanPath::kAvx512);
#else
  return false;
#endif
}

void CallRecordAssembler::AddLinesOf(platform::LineReader& reader, std::string_view dosName) {
  if (&reader != watching_) Watch(reader);
  if (WideLoop()) {
    AddLinesOfBlocksWide(reader, dosName);
  } else {
    AddLinesOfBlocks(reader, dosName);
  }
}

#if TRESK_WIDE_LOOP
// The same loop: the compiler's shifts by a count in any register, its bit counts and
// its 32-byte copies cost fewer instructions a line.
__attribute__((target("avx2,bmi,bmi2"))) void CallRecordAssembler::AddLinesOfBlocksWide(
    platform::LineReader& reader, std::string_view dosName) {
  AddLinesOfBlocks(reader, dosName);
}
#else
void CallRecordAssembler::AddLinesOfBlocksWide(platform::LineReader& reader,
                                               std::string_view dosName) {
  AddLinesOfBlocks(reader, dosName);
}
#endif

[[gnu::always_inline]] inline bool CallRecordAssembler::TakeBlockBefore(
    platform::LineReader& reader, uint64_t until, std::size_t maxRecord, std::size_t maxRecords) {
  auto within = [&] { return record_.size() <= maxRecord && handedOver_ <= maxRecords; };
#if TRESK_VECTOR_SCAN
  if (reader.watched() != nullptr) {
    return reader.TakeMappedLinesOfBlockBefore<kDroppedColumns>(
        until, [&](std::string_view held, uint64_t marks) __attribute__((always_inline)) {
          AddMappedLine(held, marks, reader);
          return within();
        });
  }
#endif
  return reader.TakeLinesOfBlockBefore(until, [&](std::string_view held) {
    Add(held, true);
    return within();
  });
}

bool CallRecordAssembler::AddLinesOfBlockBefore(platform::LineReader& reader, uint64_t until,
                                                std::size_t maxRecord, std::size_t maxRecords) {
  if (&reader != watching_) Watch(reader);
  if (WideLoop()) return TakeBlockBeforeWide(reader, until, maxRecord, maxRecords);
  return TakeBlockBefore(reader, until, maxRecord, maxRecords);
}

#if TRESK_WIDE_LOOP
__attribute__((target("avx2,bmi,bmi2"))) bool CallRecordAssembler::TakeBlockBeforeWide(
    platform::LineReader& reader, uint64_t until, std::size_t maxRecord, std::size_t maxRecords) {
  return TakeBlockBefore(reader, until, maxRecord, maxRecords);
}
#else
bool CallRecordAssembler::TakeBlockBeforeWide(platform::LineReader& reader, uint64_t until,
                                              std::size_t maxRecord, std::size_t maxRecords) {
  return TakeBlockBefore(reader, until, maxRecord, maxRecords);
}
#endif

bool CallRecordAssembler::AddLine(std::string_view line) {
  return Add(line, false);
}

bool CallRecordAssembler::AddReaderLine(std::string_view line) {
  static_assert(platform::LineReader::kReadableAfterLine >= 32);
  return Add(line, true);
}

void CallRecordAssembler::Watch(platform::LineReader& reader) {
#if TRESK_VECTOR_SCAN
  reader.Watch(kOpenings);
#endif
  watching_ = &reader;
}

bool CallRecordAssembler::Add(std::string_view line, bool readableAfter) {
  const std::string_view text = RecordText(line);
  const bool starts = MarksCallStart(text);
  // The record keywords this line may give: all of them when it would start a new record.
  const uint32_t words = starts ? kAllWords : missing_;
  LineFinds finds;
  if (!text.empty()) ScanLine(text, readableAfter, words, finds);
  if (!finds.retained) {
    // An emptied line still adds its line break once the record has begun.
    if (!record_.empty()) record_.AppendLine(true, {}, readableAfter);
    return false;
  }
  // OpensCallRecord(line), from the filter test of this scan.
  if (starts) StartRecord(line);
  if (readableAfter) {
    Append<platform::LineReader::kReadableAfterLine>(text, finds.seen, finds.at);
  } else {
    Append<0>(text, finds.seen, finds.at);
  }
  return starts;
}

void CallRecordAssembler::HandOver() {
  ++handedOver_;
  handler_.handle(handler_.on, record_.view(), keys_);
}

void CallRecordAssembler::Finish() {
  if (!record_.empty() && keys_.position[RecordKeys::kAt] > 0) HandOver();
  Restart();
}

}  // namespace tresk::analysis
