#include "reader/block_source.hpp"

namespace corvel {

namespace {

bool fill_slot(void* context, int slot, bool from_start) {
  auto& s = *static_cast<BlockSource*>(context);
  if (from_start) platform::rewind_file(s.file);
  Block& block = s.ring[slot];
  fill_block(s.file, s.block_size, *s.kernel, s.classes, block);
  return block.size == 0;
}

// Handing blocks over costs more than it saves on a listing of a few.
constexpr std::uint64_t kReadAheadBlocks = 4;

}  // namespace

bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, bool read_ahead) {
  close_blocks(source);
  std::uint64_t size = 0;
  if (!platform::open_listing_file(dir, name, source.file, size)) return false;
  source.block_size = block_size > 0 && block_size < kBlockSize ? block_size : kBlockSize;
  source.kernel = &kernel;
  source.reading_ahead = read_ahead && size >= kReadAheadBlocks * source.block_size &&
                         start_read_ahead(source.ahead, fill_slot, &source);
  return true;
}

void close_blocks(BlockSource& source) {
  if (source.reading_ahead) stop_read_ahead(source.ahead);
  source.reading_ahead = false;
  platform::close_file(source.file);
}

const Block& next_block(BlockSource& s) {
  if (!s.reading_ahead) {
    fill_slot(&s, 0, false);
    return s.ring[0];
  }
  return s.ring[take_filled(s.ahead)];
}

void rewind_blocks(BlockSource& s) {
  if (s.reading_ahead) {
    restart_read_ahead(s.ahead);
  } else {
    platform::rewind_file(s.file);
  }
}

}  // namespace corvel
