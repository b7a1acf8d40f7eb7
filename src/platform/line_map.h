#pragma once
// The map of a block of text that the line reader splits lines by, made in one pass over the
// block: where the line ends stand, and, for a reader that asks, where the openings of a few
// keywords may stand. A reader of the lines then compares a keyword only where its opening is,
// and passes over a line without one untouched: no scan of each line of its own.
//
// The pass has several forms, one chosen when the program starts from what the processor
// offers, each giving the same line ends and at least every opening.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tresk::platform {

// The first three characters of up to eight keywords. An opening may stand where three bytes,
// each with bit 5 set, equal its own with bit 5 set (so letters match in either case); the map
// marks every such place, and the forms that test only the first two characters more.
struct Openings {
  static constexpr std::size_t kMax = 8;
  static constexpr std::size_t kLength = 3;
  std::size_t count = 0;
  std::array<std::array<uint8_t, kLength>, kMax> folded{};  // bit 5 set
  // Bit k of low[i][n] / high[i][n]: byte i of opening k may have n as its low / high half
  // (both values of bit 5 for the high half), for the forms that look both halves up.
  std::array<std::array<uint8_t, 16>, kLength> low{};
  std::array<std::array<uint8_t, 16>, kLength> high{};
};

// The openings of keys (at most Openings::kMax, each at least three characters, those below 128:
// the wide forms look a byte with bit 7 set up as none).
constexpr Openings MakeOpenings(std::span<const std::string_view> keys) {
  Openings openings;
  for (std::string_view key : keys) {
    const std::size_t k = openings.count++;
    for (std::size_t i = 0; i < Openings::kLength; ++i) {
      if (static_cast<unsigned char>(key[i]) >= 0x80) throw "an opening holds a byte above 127";
      const auto byte = static_cast<uint8_t>(static_cast<unsigned char>(key[i]) | 0x20);
      openings.folded[k][i] = byte;
      const auto bit = static_cast<uint8_t>(1u << k);
      openings.low[i][byte & 0x0f] |= bit;
      openings.high[i][byte >> 4] |= bit;
      openings.high[i][(byte >> 4) & ~2u] |= bit;
    }
  }
  return openings;
}

// The forms of the pass. Lines: no map of openings at all, each line scanned on its own with
// 16-byte vectors (or a byte at a time in a build without them); chosen where neither wide form
// is to be had. Vector16: the map with 16-byte vectors, which runs on every processor and is
// tested on each, but costs more than the scan of each line.
enum class ScanPath { kLines, kVector16, kAvx2, kAvx512 };
inline constexpr std::array<ScanPath, 4> kScanPaths = {ScanPath::kLines, ScanPath::kVector16,
                                                       ScanPath::kAvx2, ScanPath::kAvx512};

// What each form is, in words, for the benchmark's summary.
std::string_view ScanPathName(ScanPath path);
// Whether this build and this processor have the form.
bool ScanPathAvailable(ScanPath path);
// The form in use: the widest map available (else Lines), unless another was asked for.
ScanPath CurrentScanPath();
// Uses path from now on (for the tests, which run every form); false when it is not available.
// Only while no line is being read.
bool UseScanPath(ScanPath path);

// Maps `words` 64-byte words of text by the current form (text holds 66 readable bytes from the
// start of its last word): bit i of ends[w] is set where text[64 w + i] is a CR or an LF, of
// openingBits[w] where one of the openings may stand there. True when a Ctrl-Z stands among them
// (which the caller then cuts the text at).
bool MapLineWords(const char* text, std::size_t words, const Openings& openings, uint64_t* ends,
                  uint64_t* openingBits);

}  // namespace tresk::platform
