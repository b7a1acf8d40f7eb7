#include "analysis/node_index.h"

#include <bit>

namespace tresk::analysis {

namespace {

constexpr std::size_t kSmallSlots = 65536;

uint64_t KeyBits(double nodeKey) {
  return std::bit_cast<uint64_t>(nodeKey);
}

}  // namespace

std::optional<std::size_t> NodeIndex::SmallSlot(double nodeKey) {
  if (!(nodeKey >= -32768.0 && nodeKey <= 32767.0)) return std::nullopt;
  const auto node = static_cast<int32_t>(nodeKey);
  // Exactly the key of that node: no fraction, not -0.
  if (KeyBits(static_cast<double>(node)) != KeyBits(nodeKey)) return std::nullopt;
  return static_cast<std::size_t>(node + 32768);
}

uint32_t NodeIndex::Find(double nodeKey) const {
  if (const auto slot = SmallSlot(nodeKey)) return small_.empty() ? 0 : small_[*slot];
  const auto found = large_.find(KeyBits(nodeKey));
  return found == large_.end() ? 0 : found->second;
}

uint32_t& NodeIndex::Slot(double nodeKey) {
  if (const auto slot = SmallSlot(nodeKey)) {
    if (small_.empty()) small_.assign(kSmallSlots, 0);
    return small_[*slot];
  }
  return large_[KeyBits(nodeKey)];
}

void NodeIndex::Clear() {
  small_.clear();
  large_.clear();
}

}  // namespace tresk::analysis
