#pragma once
// Row numbers by node, for the tables whose rows are numbered from 1 (0: no row). A node within
// 16 bits, which nearly every call has, is found in a direct table of 65,536 slots; any other
// key in a hash map.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tresk::analysis {

class NodeIndex {
 public:
  // The row number of the node with this key (a whole number, as NodeStats::nodeKey), 0 when
  // it has none.
  uint32_t Find(double nodeKey) const {
    // In line: the fold looks up every call's node.
    if (const auto slot = SmallSlot(nodeKey)) return small_.empty() ? 0 : small_[*slot];
    return FindLarge(nodeKey);
  }
  // Find for a node number from 0 to 32767, which is its own key: no test of a fraction.
  uint32_t FindWhole(uint32_t node) const {
    return small_.empty() ? 0 : small_[std::size_t{node} + kSmallOffset];
  }
  static constexpr uint32_t kMostWhole = 32767;
  // Starts loading the node's row number into the cache, for a look-up a little later.
  void Prefetch(double nodeKey) const {
    // Any key within 16 bits: the slot of a key with a fraction is fetched for nothing. (Through
    // SmallSlot's optional, GCC drops the fetch.)
    if (small_.empty() || !(nodeKey >= -32768.0 && nodeKey <= 32767.0)) return;
    __builtin_prefetch(small_.data() + (static_cast<int32_t>(nodeKey) + kSmallOffset));
  }
  // Where the row number of the node is kept: 0 until the caller puts its new row's number
  // there.
  uint32_t& Slot(double nodeKey) {
    // In line for a node within 16 bits once there is one.
    if (const auto slot = SmallSlot(nodeKey); slot && !small_.empty()) return small_[*slot];
    return NewSlot(nodeKey);
  }
  void Clear();

 private:
  // The slot in small_ of a key that is a whole number within 16 bits (not -0); none for any
  // other key.
  static std::optional<std::size_t> SmallSlot(double nodeKey) {
    if (!(nodeKey >= -32768.0 && nodeKey <= 32767.0)) return std::nullopt;
    const auto node = static_cast<int32_t>(nodeKey);
    // Exactly the key of that node: no fraction, not -0.
    if (std::bit_cast<uint64_t>(static_cast<double>(node)) != std::bit_cast<uint64_t>(nodeKey)) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(node + kSmallOffset);
  }
  static constexpr int32_t kSmallOffset = 32768;
  uint32_t FindLarge(double nodeKey) const;
  uint32_t& NewSlot(double nodeKey);

  // By node + 32768; allocated with the first such node.
  std::vector<uint32_t> small_;
  // By the key's bit pattern, for every other key.
  std::unordered_map<uint64_t, uint32_t> large_;
};

}  // namespace tresk::analysis
