/*
 * Decides once per process whether a call record's four figures are read as one AVX2 vector or one
 * after another. The choice starts from what the build and the processor offer, and UseFigurePath
 * refuses a path that cannot run, leaving the choice as it was. When the vector read meets lanes
 * that hold no plain figure, ReadFiguresOneByOne reads just those again.
 */
#include "analysis/four_figures.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "analysis/call_facts.h"

namespace tresk::analysis {

namespace {

bool Available(FigurePath path) {
  switch (path) {
    case FigurePath::kOneByOne:
      return true;
    case FigurePath::kTogether:
#if TRESK_FIGURES_TOGETHER
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

}  // namespace

std::atomic<bool> figuresTogether{Available(FigurePath::kTogether)};

bool FigurePathAvailable(FigurePath path) {
  return Available(path);
}

FigurePath CurrentFigurePath() {
  // Relaxed order is enough, since the flag publishes no other data.
  return figuresTogether.load(std::memory_order_relaxed) ? FigurePath::kTogether
                                                         : FigurePath::kOneByOne;
}

bool UseFigurePath(FigurePath path) {
  if (!Available(path)) return false;
  figuresTogether.store(path == FigurePath::kTogether, std::memory_order_relaxed);
  return true;
}

#if TRESK_FIGURES_TOGETHER

void ReadFiguresOneByOne(std::string_view record, const RecordKeys& keys, uint32_t lanes,
                         CallFacts& facts) {
  double* field = &facts.connectSeconds;
  for (std::size_t lane = 0; lane < 4; ++lane) {
    // Eight bits stand for each lane and one set bit selects it: 0x00000100 rereads lane 1 alone,
    // and the other fields keep what the vector read stored.
    if (((lanes >> (8 * lane)) & 0xFF) != 0) {
      const RecordKeys::Key key = four_figures::kLanes[lane];
      field[lane] = NumberAfter(record, keys.position[key], RecordKeys::kWords[key].size());
    }
  }
}

__attribute__((target("avx2"))) void ReadFourFigures(std::string_view record,
                                                     const RecordKeys& keys, bool transferred,
                                                     CallFacts& facts) {
  ReadFourFiguresInLine(record, keys, transferred, facts);
}

#endif

}  // namespace tresk::analysis
