/*
 * Reads up to capacity bytes at offset into one block, then lets the kernel index its line feeds,
 * returning whether the read failed.
 */
#include "reader/block.hpp"

namespace corvel {

bool fill_block(platform::File file, std::uint64_t offset, std::size_t capacity,
                const Kernel& kernel, BlockClasses& classes, Block& block) {
  block.offset = offset;
  const platform::ReadResult read = platform::read_at(file, offset, block.bytes, capacity);
  block.size = read.bytes;  // never into the slack
  // Only the bytes actually read are indexed, so a short or failed read still indexes what
  // arrived.
  block.has_nul = kernel.index(block.bytes, block.size, classes.step, block.lines);
  return read.failed;
}

}  // namespace corvel
