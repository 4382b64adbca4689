#pragma once
// The lines of a block of bytes: where each line feed is and what the row
// tests ask of the bytes that end at it. A read that starts just after one
// line feed and ends at the next (nearly every read of a listing) takes its
// end and its answers from here instead of from the bytes, and a read that
// starts anywhere else still finds its line feed here. Two ways make the
// same index: from the block's byte classes, where a kernel classifies
// whole blocks, and by searching the bytes with memchr (the C library's own
// vector code), where classifying every byte costs more than it saves.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "bytes/byte_classes.hpp"
#include "platform/compiler.hpp"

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

// What the row tests ask of the bytes of a step that `bits` selects.
inline std::uint8_t kind_of(const ByteClasses& c, std::uint64_t bits) {
  return static_cast<std::uint8_t>(((c.marker & bits) != 0 ? kMarkerCapital : 0) |
                                   ((c.exponent & bits) != 0 ? kExponentSign : 0));
}

// Where an index being built stands: its lines so far, and the kinds of
// the bytes since the last line feed, in the steps before the next.
struct IndexCursor {
  std::size_t count = 0;
  std::uint8_t open = 0;
};

// The lines that end in one 64-byte step at offset `at`, from the step's
// classes; `feeds` are its line feeds that are the data's. Written once for
// the index from stored classes and the kernels that index as they classify.
CORVEL_ALWAYS_INLINE void index_step(const ByteClasses& c, std::uint64_t feeds, std::size_t at,
                                     LineIndex& out, IndexCursor& cursor) {
  std::uint64_t from = ~std::uint64_t{0};  // the step's bits after the last line feed
  for (; feeds != 0; feeds &= feeds - 1) {
    const std::uint64_t upto = feeds ^ (feeds - 1);  // up to and with the next line feed
    out.end[cursor.count] =
        static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(std::countr_zero(feeds));
    out.kind[cursor.count] = static_cast<std::uint8_t>(cursor.open | kind_of(c, from & upto));
    ++cursor.count;
    cursor.open = 0;
    from = ~upto;
  }
  cursor.open |= kind_of(c, from);
}

// The index of the first `size` bytes from their classes.
void index_from_classes(const ByteClasses* classes, std::size_t size, LineIndex& out);

// The index of the `size` bytes by search; true when one of them is a NUL.
bool index_by_search(const char* bytes, std::size_t size, LineIndex& out);

}  // namespace corvel
