#include "blocks/block.hpp"

namespace corvel {

bool fill_block(const BlockInput& input, const platform::Mapping& mapping, std::uint64_t offset,
                std::size_t capacity, const Kernel& kernel, BlockClasses& classes, Block& block) {
  block.offset = offset;
  // A test's read fault fails reads, not mapped bytes: past it the block is
  // read.
  const std::uint64_t end = offset + capacity;
  if (mapping.bytes != nullptr && end + kReadSlack <= mapping.size &&
      end <= platform::read_fault_from()) {
    block.data = mapping.bytes + offset;
    block.size = capacity;
    block.has_nul = kernel.index(block.data, block.size, classes.step, block.lines);
    return false;
  }
  const platform::ReadResult read =
      input.decompressor != nullptr
          ? read_decompressed(*input.decompressor, offset, block.bytes, capacity)
          : platform::read_at(input.file, offset, block.bytes, capacity);
  block.data = block.bytes;
  block.size = read.bytes;  // never into the slack
  block.has_nul = kernel.index(block.bytes, block.size, classes.step, block.lines);
  return read.failed;
}

}  // namespace corvel
