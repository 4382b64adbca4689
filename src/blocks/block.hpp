#pragma once
// One block of the listing as read, with the index of its lines
// (bytes/line_index.hpp), made by the run's kernel.

#include <cstddef>
#include <cstdint>

#include "blocks/decompressor.hpp"
#include "bytes/kernel.hpp"
#include "bytes/line_index.hpp"
#include "platform/files.hpp"
#include "platform/mapping.hpp"
#include "text/line.hpp"

namespace corvel {

// 128 KiB: the kernel copies each block into a buffer that stays in the L2
// cache for the line tests; a larger buffer was slower.
inline constexpr std::size_t kBlockSize = kIndexBytes;

struct Block {
  char bytes[kBlockSize + kReadSlack];
  const char* data;  // its bytes: `bytes`, or where the listing is mapped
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

// Where a block's bytes come from: the file, or, for a compressed listing,
// its decompressor (whose bytes are the listing's; it reads the file).
struct BlockInput {
  platform::File file;
  Decompressor* decompressor = nullptr;
};

// Takes `capacity` (at most kBlockSize) bytes of the listing from `offset`
// into the block and indexes its lines: in place where `mapping` holds them
// and the bytes a read may look past them, else read into the block. Fewer
// bytes are the end of the listing, or where a read failed: true then.
bool fill_block(const BlockInput& input, const platform::Mapping& mapping, std::uint64_t offset,
                std::size_t capacity, const Kernel& kernel, BlockClasses& classes, Block& block);

}  // namespace corvel
