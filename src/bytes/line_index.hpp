#pragma once
// The lines of a block of bytes: where each line feed is and what the row
// tests ask of the bytes that end at it. A read that starts just after one
// line feed and ends at the next (nearly every read of a listing) takes its
// end and its answers from here instead of from the bytes, and a read that
// starts anywhere else still finds its line feed here. Two ways make the
// same index: from the block's byte classes, where a kernel classifies
// whole blocks, and by searching the bytes with memchr (the C library's own
// vector code), where classifying every byte costs more than it saves.

#include <cstddef>
#include <cstdint>

#include "bytes/byte_classes.hpp"

namespace corvel {

// The most bytes one index covers.
inline constexpr std::size_t kIndexBytes = std::size_t{1} << 17;

// What a line's text holds, as far as the row tests ask.
enum LineKind : std::uint8_t {
  kMarkerCapital = 1,  // M, S or F
  kExponentSign = 2,   // "E-" or "E+"
};

struct LineIndex {
  std::uint32_t end[kIndexBytes];  // offset of each line feed, in order
  std::uint8_t kind[kIndexBytes];  // LineKind of the bytes that end at it
  std::size_t count;
};

// Offset where the bytes that end at line feed k start.
inline std::size_t line_start(const LineIndex& index, std::size_t k) {
  return k == 0 ? 0 : index.end[k - 1] + 1;
}

// The index of the first `size` bytes from their classes.
void index_from_classes(const ByteClasses* classes, std::size_t size, LineIndex& out);

// The index of the `size` bytes by search; true when one of them is a NUL.
bool index_by_search(const char* bytes, std::size_t size, LineIndex& out);

}  // namespace corvel
