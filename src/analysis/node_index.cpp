/*
 * Holds the less frequent paths of the node look-up: keys outside the direct table, and the first
 * use of that table.
 */
#include "analysis/node_index.h"

#include <bit>

namespace tresk::analysis {

namespace {

constexpr std::size_t kSmallSlots = 65536;

uint64_t KeyBits(double nodeKey) {
  return std::bit_cast<uint64_t>(nodeKey);
}

}  // namespace

uint32_t NodeIndex::FindLarge(double nodeKey) const {
  const auto found = large_.find(KeyBits(nodeKey));
  return found == large_.end() ? 0 : found->second;
}

uint32_t& NodeIndex::NewSlot(double nodeKey) {
  if (const auto slot = SmallSlot(nodeKey)) {
    if (small_.empty()) small_.assign(kSmallSlots, 0);
    return small_[*slot];
  }
  return large_[KeyBits(nodeKey)];
}

void NodeIndex::Clear() {
  // With small_ empty, Find answers 0 for its nodes until NewSlot fills it with zeros again.
  small_.clear();
  large_.clear();
}

}  // namespace tresk::analysis
