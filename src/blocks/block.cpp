#include "blocks/block.hpp"

namespace corvel {

bool fill_block(platform::File file, const platform::Mapping& mapping, std::uint64_t offset,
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
  const platform::ReadResult read = platform::read_at(file, offset, block.bytes, capacity);
  block.data = block.bytes;
  block.size = read.bytes;  // never into the slack
  block.has_nul = kernel.index(block.bytes, block.size, classes.step, block.lines);
  return read.failed;
}

}  // namespace corvel
