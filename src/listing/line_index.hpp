#pragma once
// The lines of a block, found once when it is read: where each line feed is
// and what the row tests ask of the bytes that end at it. A read that starts
// just after one line feed and ends at the next (nearly every read of a
// listing) takes its end and its answers from here instead of from the bits,
// and a read that starts anywhere else still finds its line feed here.

#include <cstddef>
#include <cstdint>

#include "listing/byte_classes.hpp"
#include "run/limits.hpp"

namespace corvel {

// What the bytes from the previous line feed (or the block's start) up to a
// line feed hold.
enum LineKind : std::uint8_t {
  kRareCapital = 1,   // M, S or F
  kExponentSign = 2,  // "E-" or "E+"
};

struct LineIndex {
  std::uint32_t end[kReadBufferSize];  // offset of each line feed, in order
  std::uint8_t kind[kReadBufferSize];  // of the bytes that end at it
  std::size_t count;
};

// Indexes the line feeds among the first `size` bytes of a block.
void index_lines(const ByteClasses* classes, std::size_t size, LineIndex& out);

// Offset where the bytes that end at line feed k start.
inline std::size_t line_start(const LineIndex& index, std::size_t k) {
  return k == 0 ? 0 : index.end[k - 1] + 1;
}

}  // namespace corvel
