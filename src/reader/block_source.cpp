#include "reader/block_source.hpp"

namespace corvel {

namespace {

bool fill_ring_slot(void* context, int slot, std::uint64_t block) {
  auto& s = *static_cast<BlockSource*>(context);
  Block& b = s.ring[slot];
  fill_block(s.file, block * s.block_size, s.block_size, *s.kernel, s.ring_classes, b);
  return b.size < s.block_size;
}

// Handing blocks over costs more than it saves on a listing of a few.
constexpr std::uint64_t kReadAheadBlocks = 4;

}  // namespace

bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, bool read_ahead) {
  close_blocks(source);
  std::uint64_t size = 0;
  if (!platform::open_listing_file(dir, name, source.file, size)) return false;
  source.file_size = size;
  source.block_size = block_size > 0 && block_size < kBlockSize ? block_size : kBlockSize;
  source.kernel = &kernel;
  source.next = 0;
  source.ended = false;
  source.reading_ahead = read_ahead && size >= kReadAheadBlocks * source.block_size &&
                         start_read_ahead(source.ahead, fill_ring_slot, &source);
  return true;
}

void close_blocks(BlockSource& source) {
  if (source.reading_ahead) stop_read_ahead(source.ahead);
  source.reading_ahead = false;
  platform::close_file(source.file);
}

const Block& next_block(BlockSource& s) {
  const std::uint64_t number = s.next++;
  const Block* block = &s.own;
  const int slot = s.reading_ahead ? take_ready(s.ahead, number) : -1;
  if (slot >= 0) {
    block = &s.ring[slot];
  } else if (s.ended) {
    // Past a short block (the file's end, or a read error) nothing is read:
    // a later block could only leave a gap in the listing.
    s.own.offset = number * s.block_size;
    s.own.size = 0;
    s.own.has_nul = false;
    s.own.lines.count = 0;
  } else {
    fill_block(s.file, number * s.block_size, s.block_size, *s.kernel, s.own_classes, s.own);
  }
  s.ended = block->size < s.block_size;
  return *block;
}

void rewind_blocks(BlockSource& s) {
  if (s.reading_ahead) restart_read_ahead(s.ahead);
  s.next = 0;
  s.ended = false;
}

}  // namespace corvel
