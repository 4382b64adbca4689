#pragma once
// One block of the listing as read, with its lines: where each line feed is
// and what the row tests ask of the bytes that end at it. A read that
// starts just after one line feed and ends at the next (nearly every read of
// a listing) takes its end and its answers from here instead of from the
// bytes, and a read that starts anywhere else still finds its line feed here.

#include <cstddef>
#include <cstdint>

#include "bytes/kernel.hpp"
#include "platform/files.hpp"
#include "reader/line.hpp"

namespace corvel {

// 128 KiB: the kernel copies each block into a buffer that stays in the L2
// cache for the line tests; a larger buffer was slower.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 17;

struct LineIndex {
  std::uint32_t end[kBlockSize];  // offset of each line feed, in order
  std::uint8_t kind[kBlockSize];  // LineKind of the bytes that end at it
  std::size_t count;
};

struct Block {
  char bytes[kBlockSize + kReadSlack];
  LineIndex lines;
  std::uint64_t offset;  // of its first byte in the file
  std::size_t size;
  bool has_nul;
};

// The classes of a whole block, made only to index its lines. Kept apart
// from the blocks, so that they stay in the cache of the side that reads.
struct BlockClasses {
  ByteClasses step[class_steps(kBlockSize)];
};

// Reads `capacity` (at most kBlockSize) bytes of the file from `offset`
// into the block and indexes its lines. Fewer bytes are the end of the
// file, or where a read failed: true then.
bool fill_block(platform::File file, std::uint64_t offset, std::size_t capacity,
                const Kernel& kernel, BlockClasses& classes, Block& block);

// Two ways to the same index of the first `size` bytes of a block: from the
// block's byte classes, where the kernel classifies whole blocks, and by
// searching the bytes with memchr (the C library's own vector code), where
// it does not.
void index_lines(const ByteClasses* classes, std::size_t size, LineIndex& out);
void index_lines_by_search(const char* bytes, std::size_t size, LineIndex& out);

// Offset where the bytes that end at line feed k start.
inline std::size_t line_start(const LineIndex& index, std::size_t k) {
  return k == 0 ? 0 : index.end[k - 1] + 1;
}

}  // namespace corvel
