#pragma once
// The listing as a sequence of blocks: the file, the block the run reads
// itself, and, where it pays, the helper that reads ahead into a ring.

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
  bool reading_ahead = false;  // a helper reads ahead for the listing now open
  std::uint64_t next = 0;      // the number of the block the run takes next
  bool ended = false;          // the block taken last was the file's last
  Block own;                   // a block the run read itself
  BlockClasses own_classes;
  Block ring[kRingSlots];  // the helper's
  BlockClasses ring_classes;
  ReadAhead ahead;
};

// Opens a regular file in `dir` (platform::open_listing_file) to be read in
// blocks of `block_size` bytes (kBlockSize when 0 or more), indexed with
// `kernel`. With `read_ahead`, a helper thread reads the next blocks
// meanwhile, where the machine has a processor for it and the listing is
// long enough to pay.
bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 std::size_t block_size, const Kernel& kernel, bool read_ahead);
// Stops the helper, if any, and closes the file.
void close_blocks(BlockSource& source);

// The next block of the file. Its size is below the block size only for
// the file's last block, and 0 after it. The block returned before is no
// longer the run's once this is called.
const Block& next_block(BlockSource& source);

// The next block is the file's first again.
void rewind_blocks(BlockSource& source);

}  // namespace corvel
