#include "reader/block_source.hpp"

namespace corvel {

bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, std::uint64_t fails_from,
                 bool fails_once, platform::OpenError& error) {
  close_blocks(source);
  std::uint64_t size = 0;
  if (!platform::open_listing_file(dir, name, source.file, size, error)) return false;
  source.file.fails_from = fails_from;
  source.fails_once = fails_once;
  source.file_size = size;
  source.block_size = block_size > 0 && block_size < kBlockSize ? block_size : kBlockSize;
  source.kernel = &kernel;
  source.readable_to = platform::File::kNever;
  rewind_blocks(source);
  return true;
}

void close_blocks(BlockSource& source) {
  platform::close_file(source.file);
}

const Block& next_block(BlockSource& s) {
  const std::uint64_t number = s.next++;
  const std::uint64_t offset = number * s.block_size;
  Block& block = s.block;
  if (s.ended || offset >= s.readable_to) {
    // Past a short block (the file's end, or a read error) nothing is read:
    // a later block could only leave a gap in the listing.
    block.offset = offset;
    block.size = 0;
    block.has_nul = false;
    block.lines.count = 0;
    s.ended = true;
    return block;
  }
  const std::size_t capacity = s.readable_to - offset < s.block_size
                                   ? static_cast<std::size_t>(s.readable_to - offset)
                                   : s.block_size;
  s.failed = fill_block(s.file, offset, capacity, *s.kernel, s.classes, block);
  s.failed_at = offset + block.size;
  if (s.failed && s.fails_once) s.file.fails_from = platform::File::kNever;
  s.ended = s.failed || block.size < s.block_size;
  s.line_feeds += block.lines.count;
  return block;
}

void rewind_blocks(BlockSource& s) {
  s.next = 0;
  s.ended = false;
  s.failed = false;
  s.line_feeds = 0;
}

}  // namespace corvel
