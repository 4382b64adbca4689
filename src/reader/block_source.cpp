#include "reader/block_source.hpp"

namespace corvel {

namespace {

Block& spare_block(BlockSource& s) {
  return s.blocks[1 - s.current];
}

void fill_spare(void* context) {
  auto& s = *static_cast<BlockSource*>(context);
  fill_block(s.file, s.block_size, *s.kernel, s.classes, spare_block(s));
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
                         start_read_ahead(source.ahead, fill_spare, &source);
  return true;
}

void close_blocks(BlockSource& source) {
  if (source.reading_ahead) settle_read_ahead(source.ahead);
  source.reading_ahead = false;
  platform::close_file(source.file);
}

const Block& next_block(BlockSource& s) {
  if (!s.reading_ahead) {
    fill_block(s.file, s.block_size, *s.kernel, s.classes, s.blocks[s.current]);
    return s.blocks[s.current];
  }
  take_spare(s.ahead);
  s.current = 1 - s.current;
  // The block just left is no longer read: read on into it.
  if (s.blocks[s.current].size > 0) want_spare(s.ahead);
  return s.blocks[s.current];
}

void rewind_blocks(BlockSource& s) {
  if (s.reading_ahead) settle_read_ahead(s.ahead);
  platform::rewind_file(s.file);
}

}  // namespace corvel
