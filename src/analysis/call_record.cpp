#include "analysis/call_record.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "analysis/keyword_set.h"
#include "platform/line_reader.h"

namespace tresk {

namespace {

const KeywordSet& FilterKeywords() {
  // Most lines hold a keyword near their start: the scan tests openings and stops at the first.
  static const KeywordSet keys{
      {"Network Transfer", "Remote", "Pending", "Send", "Receive", "Connect"},
      KeywordSet::Anchor::Opening};
  return keys;
}

constexpr std::size_t kDroppedColumns = 5;

// The filter keywords (bits 0 to 5) and the record keywords after "@" (bits 6 on, in
// RecordKeys order), so one pass over a line both filters it and finds the keywords the
// accumulation reads. As one set, for the rare line too long for the short-line scan below;
// anchored on rarest pairs, since such a line is mostly searched to its end.
constexpr std::size_t kFilterKeys = 6;
constexpr std::size_t kWordKeys = RecordKeys::kCount - 1;
constexpr uint32_t kFilterBits = (uint32_t{1} << kFilterKeys) - 1;
constexpr uint32_t kAllWords = (uint32_t{1} << kWordKeys) - 1;

const KeywordSet& LineKeywords() {
  static_assert(RecordKeys::kAt == 0 && kWordKeys == 7);
  static const KeywordSet keys{
      {"Network Transfer", "Remote", "Pending", "Send", "Receive", "Connect", RecordKeys::kWords[1],
       RecordKeys::kWords[2], RecordKeys::kWords[3], RecordKeys::kWords[4], RecordKeys::kWords[5],
       RecordKeys::kWords[6], RecordKeys::kWords[7]},
      KeywordSet::Anchor::Rarest};
  return keys;
}

// The result of scanning one line: whether it holds a filter keyword, and for each record
// keyword sought (bit k for RecordKeys key k + 1) the offset of its first occurrence.
struct LineFinds {
  bool retained = false;
  uint32_t seen = 0;
  std::array<std::size_t, kWordKeys> at{};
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

#if defined(__SSE2__)

// The short lines that make up nearly all of a day file, scanned with the keywords written out:
// every position where one of their openings stands (net, rec, rem, pen, sen, con; ans and max
// for "Answering" and "Max Packet: ") is found sixteen at a time, and the keys that open there
// are compared eight bytes at a time.
constexpr std::size_t kShortLine = 128;

// A keyword of up to 16 characters as two words, for comparing with 16 bytes of text: the text's
// bytes, with bit 5 set where the key has a letter and cleared beyond its end, equal `lower`.
struct Pattern {
  uint64_t lower[2] = {0, 0};
  uint64_t letters[2] = {0, 0};
  uint64_t keep[2] = {0, 0};
  std::size_t length = 0;
};

constexpr Pattern MakePattern(std::string_view key) {
  Pattern p;
  p.length = key.size();
  for (std::size_t i = 0; i < key.size() && i < 16; ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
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

constexpr Pattern kNetworkTransfer = MakePattern("Network Transfer");
constexpr Pattern kRemote = MakePattern("Remote");
constexpr Pattern kPending = MakePattern("Pending");
constexpr Pattern kSend = MakePattern("Send");
constexpr Pattern kReceive = MakePattern("Receive");
constexpr Pattern kConnect = MakePattern("Connect");
constexpr Pattern kWord[kWordKeys] = {
    MakePattern(RecordKeys::kWords[1]), MakePattern(RecordKeys::kWords[2]),
    MakePattern(RecordKeys::kWords[3]), MakePattern(RecordKeys::kWords[4]),
    MakePattern(RecordKeys::kWords[5]), MakePattern(RecordKeys::kWords[6]),
    MakePattern(RecordKeys::kWords[7])};
static_assert(RecordKeys::kWords[1] == "Connect Time " && RecordKeys::kWords[2] == "Answering" &&
              RecordKeys::kWords[3] == "Send OK" && RecordKeys::kWords[4] == "Receive OK" &&
              RecordKeys::kWords[5] == "Sending " && RecordKeys::kWords[6] == "Received " &&
              RecordKeys::kWords[7] == "Max Packet: ");
constexpr uint32_t Bit(RecordKeys::Key key) {
  return uint32_t{1} << (key - 1);
}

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
  auto found = [&](RecordKeys::Key key, std::size_t j) {
    finds.at[key - 1] = j;
    finds.seen |= Bit(key);
    wanted &= ~Bit(key);
  };
  auto word = [&](RecordKeys::Key key, std::size_t j) {
    if ((wanted & Bit(key)) != 0 && Matches(copy, j, n, kWord[key - 1])) found(key, j);
  };
  const __m128i bit5 = _mm_set1_epi8(0x20);
  auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (std::size_t i = 0; i + 1 < n; i += 16) {
    const __m128i x =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i)), bit5);
    const __m128i y =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i + 1)), bit5);
    const __m128i z =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i + 2)), bit5);
    // Three characters of each opening: two would stop at most words of modem chatter.
    const __m128i zn = is(z, 'n');
    __m128i hit = _mm_and_si128(
        is(y, 'e'),
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_or_si128(is(x, 's'), is(x, 'p')), zn),
                                  _mm_and_si128(is(x, 'n'), is(z, 't'))),
                     _mm_and_si128(is(x, 'r'), _mm_or_si128(is(z, 'c'), is(z, 'm')))));
    hit = _mm_or_si128(hit, _mm_and_si128(_mm_and_si128(is(x, 'c'), is(y, 'o')), zn));
    if ((wanted & (Bit(RecordKeys::kAnswering) | Bit(RecordKeys::kMaxPacket))) != 0) {
      hit = _mm_or_si128(
          hit, _mm_or_si128(_mm_and_si128(_mm_and_si128(is(x, 'a'), is(y, 'n')), is(z, 's')),
                            _mm_and_si128(_mm_and_si128(is(x, 'm'), is(y, 'a')), is(z, 'x'))));
    }
    auto bits = static_cast<uint32_t>(_mm_movemask_epi8(hit));
    if (n - 1 - i < 16) bits &= (uint32_t{1} << (n - 1 - i)) - 1;
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t j = i + static_cast<std::size_t>(std::countr_zero(bits));
      switch (copy[j] | 0x20) {
        case 'n':
          if (Matches(copy, j, n, kNetworkTransfer)) finds.retained = true;
          break;
        case 'r':
          if (Matches(copy, j, n, kReceive)) {
            finds.retained = true;
            word(RecordKeys::kReceiveOk, j);
            word(RecordKeys::kReceived, j);
          } else if (Matches(copy, j, n, kRemote)) {
            finds.retained = true;
          }
          break;
        case 'p':
          if (Matches(copy, j, n, kPending)) finds.retained = true;
          break;
        case 's':
          if (Matches(copy, j, n, kSend)) {
            finds.retained = true;
            word(RecordKeys::kSendOk, j);
            word(RecordKeys::kSending, j);
          }
          break;
        case 'c':
          if (Matches(copy, j, n, kConnect)) {
            finds.retained = true;
            word(RecordKeys::kConnectTime, j);
          }
          break;
        case 'a':
          word(RecordKeys::kAnswering, j);
          break;
        case 'm':
          word(RecordKeys::kMaxPacket, j);
          break;
        default:
          break;
      }
    }
    if (finds.retained && wanted == 0) return;
  }
}

#endif

void ScanLine(std::string_view text, bool readableAfter, uint32_t words, LineFinds& finds) {
#if defined(__SSE2__)
  if (text.size() <= kShortLine) {
    ScanShortLine(text, readableAfter, words, finds);
    return;
  }
#endif
  (void)readableAfter;
  ScanAnyLine(text, words, finds);
}

}  // namespace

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

void CallRecordAssembler::AddLine(std::string_view line) {
  Add(line, false);
}

void CallRecordAssembler::AddReaderLine(std::string_view line) {
  static_assert(platform::LineReader::kReadableAfterLine >= 32);
  Add(line, true);
}

void CallRecordAssembler::Add(std::string_view line, bool readableAfter) {
  std::string_view text = line.size() > kDroppedColumns ? line.substr(kDroppedColumns) : "";
  const bool starts = !text.empty() && text.front() == '*';
  // The record keywords this line may give: all of them when it would start a new record.
  const uint32_t words = starts ? kAllWords : missing_;
  LineFinds finds;
  if (!text.empty()) ScanLine(text, readableAfter, words, finds);
  const bool retained = finds.retained;
  const uint32_t seen = finds.seen;
  const auto& at = finds.at;
  if (!retained) text = {};

  if (retained && starts) {
    if (!record_.empty() && record_.view().front() == '*' && keys_.position[RecordKeys::kAt] > 0)
      HandOver();
    Restart();
  }

  // An emptied line still adds its line break once the record has begun.
  const bool lineBreak = !record_.empty();
  const std::size_t base = record_.size() + (lineBreak ? 2 : 0) + 1;  // positions count from 1
  record_.AppendLine(lineBreak, text, readableAfter);
  if (text.empty()) return;
  for (uint32_t found = seen & missing_; found != 0; found &= found - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(found));
    keys_.position[k + 1] = base + at[k];
  }
  missing_ &= ~seen;
  if (keys_.position[RecordKeys::kAt] == 0) {
    if (const void* sign = std::memchr(text.data(), '@', text.size())) {
      keys_.position[RecordKeys::kAt] =
          base + static_cast<std::size_t>(static_cast<const char*>(sign) - text.data());
    }
  }
}

void CallRecordAssembler::HandOver() {
  if (keyedReceiver_) {
    keyedReceiver_(record_.view(), keys_);
  } else {
    receiver_(record_.view());
  }
}

void CallRecordAssembler::Restart() {
  record_.clear();
  keys_ = RecordKeys{};
  missing_ = kAllWords;
}

void CallRecordAssembler::Finish() {
  if (!record_.empty() && keys_.position[RecordKeys::kAt] > 0) HandOver();
  Restart();
}

}  // namespace tresk
