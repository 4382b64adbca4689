/*
 * Maps each listed id to a bitset of its list positions, placed by linear probing from a hashed
 * slot; positions_of probes the same way.
 */
#include "listing/element_positions.hpp"

#include <algorithm>
#include <iterator>

namespace corvel {

namespace {

std::uint32_t first_slot(std::int32_t id) {
  // The top 8 bits of the 32-bit product, a slot from 0 to 255.
  return (static_cast<std::uint32_t>(id) * 2654435761U) >> 24;  // 8 bits: kSlots
}

std::uint32_t slot_of(const ElementPositions& index, std::int32_t id) {
  std::uint32_t slot = first_slot(id);
  while (index.used[slot] && index.id[slot] != id)
    slot = (slot + 1) % ElementPositions::kSlots;
  return slot;
}

}  // namespace

void index_positions(ElementPositions& index, const std::int32_t* list, std::int32_t count) {
  std::fill(std::begin(index.used), std::end(index.used), false);
  for (std::int32_t e = 0; e < count; ++e) {
    const std::uint32_t slot = slot_of(index, list[e]);
    if (!index.used[slot]) {
      index.used[slot] = true;
      index.id[slot] = list[e];
      // A repeated id reuses its slot and gains bits: list {7, 9, 7} gives 7 the mask 0b101.
      index.positions[slot][0] = index.positions[slot][1] = 0;
    }
    index.positions[slot][e / 64] |= std::uint64_t{1} << (e % 64);
  }
}

Positions positions_of(const ElementPositions& index, std::int32_t id) {
  const std::uint32_t slot = slot_of(index, id);
  if (!index.used[slot]) return {{0, 0}};
  return {{index.positions[slot][0], index.positions[slot][1]}};
}

}  // namespace corvel
