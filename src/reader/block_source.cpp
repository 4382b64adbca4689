#include "reader/block_source.hpp"

namespace corvel {

namespace {

bool fill_ring_slot(void* context, int slot, std::uint64_t block) {
  auto& s = *static_cast<BlockSource*>(context);
  Block& b = s.ring[slot];
  s.ring_failed[slot] =
      fill_block(s.helper_file, block * s.block_size, s.block_size, *s.kernel, s.ring_classes, b);
  return s.ring_failed[slot] || b.size < s.block_size;
}

// Handing blocks over costs more than it saves on a listing of a few.
constexpr std::uint64_t kReadAheadBlocks = 4;

}  // namespace

bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, bool read_ahead,
                 std::uint64_t fails_from, bool fails_once, platform::OpenError& error) {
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
  source.helper_file = source.file;
  source.reading_ahead = read_ahead && !fails_once &&
                         size >= kReadAheadBlocks * source.block_size &&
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
  const std::uint64_t offset = number * s.block_size;
  if (s.ended || offset >= s.readable_to) {
    // Past a short block (the file's end, or a read error) nothing is read:
    // a later block could only leave a gap in the listing.
    s.own.offset = offset;
    s.own.size = 0;
    s.own.has_nul = false;
    s.own.lines.count = 0;
    s.ended = true;
    return s.own;
  }
  // Once a read has failed, the run reads what is left before it itself.
  const bool capped = s.readable_to != platform::File::kNever;
  const int slot = s.reading_ahead && !capped ? take_ready(s.ahead, number) : -1;
  const Block* block = &s.own;
  if (slot >= 0) {
    block = &s.ring[slot];
    s.failed = s.ring_failed[slot];
  } else {
    const std::size_t capacity = s.readable_to - offset < s.block_size
                                     ? static_cast<std::size_t>(s.readable_to - offset)
                                     : s.block_size;
    s.failed = fill_block(s.file, offset, capacity, *s.kernel, s.own_classes, s.own);
  }
  s.failed_at = offset + block->size;
  if (s.failed && s.fails_once) s.file.fails_from = platform::File::kNever;
  s.ended = s.failed || block->size < s.block_size;
  s.line_feeds += block->lines.count;
  return *block;
}

void rewind_blocks(BlockSource& s) {
  if (s.reading_ahead) restart_read_ahead(s.ahead);
  s.next = 0;
  s.ended = false;
  s.failed = false;
  s.line_feeds = 0;
}

}  // namespace corvel
