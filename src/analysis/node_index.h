#pragma once
// Row numbers by node, for the tables whose rows are numbered from 1 (0: no row). A node within
// 16 bits, which nearly every call has, is found in a direct table of 65,536 slots; any other
// key in a hash map.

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
  uint32_t Find(double nodeKey) const;
  // Where the row number of the node is kept: 0 until the caller puts its new row's number
  // there.
  uint32_t& Slot(double nodeKey);
  void Clear();

 private:
  // The slot in small_ of a key that is a whole number within 16 bits (not -0); none for any
  // other key.
  static std::optional<std::size_t> SmallSlot(double nodeKey);

  // By node + 32768; allocated with the first such node.
  std::vector<uint32_t> small_;
  // By the key's bit pattern, for every other key.
  std::unordered_map<uint64_t, uint32_t> large_;
};

}  // namespace tresk::analysis
