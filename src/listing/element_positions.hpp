#pragma once
// The positions of the element list by id, so that a row pair's id finds
// every position holding it with one probe instead of a walk over the list.

#include <cstdint>

#include "state/capacities.hpp"

namespace corvel {

static_assert(kMaxElements <= 128, "positions are two 64-bit masks");

struct ElementPositions {
  static constexpr int kSlots = 256;  // a power of two, over twice kMaxElements
  std::int32_t id[kSlots];
  std::uint64_t positions[kSlots][2];  // bit e set: position e holds the id
  bool used[kSlots];
};

void index_positions(ElementPositions& index, const std::int32_t* list, std::int32_t count);

// The positions holding `id` (bit e for position e), none when it is not listed.
struct Positions {
  std::uint64_t bits[2];
  bool holds(std::int32_t e) const { return ((bits[e / 64] >> (e % 64)) & 1U) != 0; }
};
Positions positions_of(const ElementPositions& index, std::int32_t id);

}  // namespace corvel
