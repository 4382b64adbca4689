#pragma once
// The listing as a sequence of blocks: the file, the block the run reads
// itself, and, where it pays, the helper that reads ahead into a ring. Each
// block is read at its own offset, so that a rewind is only a number.

#include <cstddef>
#include <cstdint>

#include "reader/block.hpp"
#include "reader/read_ahead.hpp"

namespace corvel {

struct BlockSource {
  platform::File file;
  std::uint64_t file_size = 0;  // as it was when opened
  std::size_t block_size = kBlockSize;
  const Kernel* kernel = nullptr;
  bool reading_ahead = false;   // a helper reads ahead for the listing now open
  std::uint64_t next = 0;       // the number of the block taken next
  bool ended = false;           // the block taken last was the file's last, or failed
  bool failed = false;          // the block taken last stopped at a read error
  std::uint64_t failed_at = 0;  // and the offset of the byte it could not read
  // Where the listing counts as ending once a read has failed there: no
  // block reaches past it, so that every pass ends where the first did.
  std::uint64_t readable_to = platform::File::kNever;
  std::uint64_t line_feeds = 0;  // in the blocks taken since the first
  bool fails_once = false;       // the seam's failure comes back to life after one read
  Block own;                     // a block the run read itself
  BlockClasses own_classes;
  // The helper's: its blocks, whether each one's read failed, and its own
  // copy of the file (the run's may change its seam).
  Block ring[kRingSlots];
  bool ring_failed[kRingSlots];
  BlockClasses ring_classes;
  platform::File helper_file;
  ReadAhead ahead;
};

// Opens a regular file in `dir` (platform::open_listing_file) to be read in
// blocks of `block_size` bytes (kBlockSize when 0 or more), indexed with
// `kernel`. With `read_ahead`, a helper thread reads the next blocks
// meanwhile, where the machine has a processor for it and the listing is
// long enough to pay. Reads past `fails_from` fail, once or always (a seam
// for tests; a failure that comes back to life is read by the run alone).
bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, bool read_ahead,
                 std::uint64_t fails_from, bool fails_once, platform::OpenError& error);
// Stops the helper, if any, and closes the file.
void close_blocks(BlockSource& source);

// The next block of the file. Its size is below the block size only for
// the file's last block or one whose read failed, and 0 after it. The
// block returned before is no longer the run's once this is called.
const Block& next_block(BlockSource& source);

// The next block is the file's first again.
void rewind_blocks(BlockSource& source);

}  // namespace corvel
