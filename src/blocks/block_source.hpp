#pragma once
// The listing as a sequence of blocks: the file, the block the run reads
// itself, and, where it pays, the helper that reads ahead into a ring. Each
// block is read at its own offset, so that a rewind is only a number.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "blocks/block.hpp"
#include "blocks/page_release.hpp"
#include "blocks/read_ahead.hpp"

namespace corvel {

// Each field has one owner. The run's side and the helper's are theirs
// alone; what both read is either fixed while the listing is open or shared
// by the hand-overs that say who holds it.
struct BlockSource {
  // Set by open_blocks before the helper starts, fixed until close_blocks
  // has stopped it: both sides read them.
  struct Fixed {
    platform::Mapping mapping;    // the file in memory, where it is mapped
    std::uint64_t file_size = 0;  // as it was when opened
    std::size_t block_size = kBlockSize;
    const Kernel* kernel = nullptr;
    platform::File file;
    bool reading_ahead = false;  // a helper reads ahead for the listing now open
  } fixed;

  // The run's alone.
  struct Run {
    bool mapping_failure_met = false;  // a failed read of the mapping ended the listing
    const Block* current = nullptr;    // the block taken last, while it is the run's
    unsigned pass = 0;       // the pass read now; a rewind moves it on, as the ring's generation
    std::uint64_t next = 0;  // the number of the block taken next
    bool ended = false;      // the block taken last was the file's last, or failed
    bool failed = false;     // the block taken last stopped at a read error
    std::uint64_t failed_at = 0;  // and the offset of the byte it could not read
    // Where the listing counts as ending once a read has failed there: no
    // block reaches past it, so that every pass ends where the first did.
    std::uint64_t readable_to = platform::File::kNever;
    // The next block's bytes in the mapping, while the run will index that
    // block itself as it did the one taken last; else null.
    const char* next_in_place = nullptr;
    std::uint64_t line_feeds = 0;  // in the blocks taken since the first
    Block own;                     // a block the run read itself
    // The block after one the helper was still filling, read by the run
    // meanwhile: its number (kNoBlock when none), and whether its read failed.
    Block own_next;
    std::uint64_t own_next_number = kNoBlock;
    bool own_next_failed = false;
    BlockClasses own_classes;
  } run;

  // The helper's alone: the classes it indexes with.
  struct Helper {
    BlockClasses ring_classes;
  } helper;

  // Both sides', each part by the rule beside it.
  struct Shared {
    // Blocks are taken from the mapping until it is found to hold bytes the
    // file no longer does: the run marks it untrusted, the helper then reads
    // the file. An atomic: the helper looks at each fill, without the lock.
    std::atomic<bool> mapping_trusted{false};
    // The pages given back, moved by both sides (page_release.hpp: atomics,
    // by compare-and-swap, so that the run never waits on the helper).
    PageRelease release;
    // The ring's blocks and whether each one's read failed: a slot's are the
    // helper's while it fills it and the run's from when it is ready, as the
    // ring's state says under its mutex (read_ahead.hpp).
    Block ring[kRingSlots];
    bool ring_failed[kRingSlots];
    ReadAhead ahead;
    // A compressed listing's decompressor, set by open_blocks: one stream,
    // decompressed in order. With a helper, it is used by turns, as the
    // ring's state says (read_ahead.hpp: in order); without, by the run.
    DecompressorHandle decompressor;
  } shared;
};

// How the blocks are made; every way gives the same blocks' bytes.
struct BlockWays {
  std::size_t block_size;  // kBlockSize when 0 or more
  const Kernel* kernel;    // indexes the blocks
  // A helper thread reads the next blocks meanwhile, where the machine has a
  // processor for it and the listing is long enough to pay.
  bool read_ahead;
  // The file is mapped where the system can (platform/mapping.hpp): its
  // blocks are indexed where they lie, not copied first.
  bool mapped;
};

// Seams for tests, null in a real run: called by the read-ahead helper as
// it begins to fill a block, and between claiming a release of pages and
// making it, so that a test holds it there, as a busy machine would.
struct HelperHooks {
  void (*fill_begins)() = nullptr;
  void (*release_claimed)() = nullptr;
};
void set_helper_hooks(const HelperHooks& hooks);

// Opens a regular file in `dir` (platform::open_listing_file) to be read in
// blocks: plain, or compressed by gzip or zstd (listing_format.hpp), found
// by its first bytes; an archive of another kind is refused
// (OpenFailure::kArchive, the format's name as the message).
bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 const BlockWays& ways, platform::OpenError& error);
// A byte of the listing exists at `offset` (for a compressed listing, the
// decompressor decompresses on to tell).
bool byte_at(BlockSource& source, std::uint64_t offset);

// Stops the helper, if any, and unmaps and closes the file.
void close_blocks(BlockSource& source);

// The next block of the file. Its size is below the block size only for
// the file's last block or one whose read failed, and 0 after it. Once a
// read of the mapped file has failed (it shrank), the next block taken is
// a failed one of size 0, with `failed_at` where the failure is, which may
// lie in the block taken before; the rest of the file is read, not mapped. The
// block returned before is no longer the run's once this is called. It
// sets `next_in_place`, which the run's reads of the block returned may
// ask for ahead.
const Block& next_block(BlockSource& source);

// The next block is the file's first again.
void rewind_blocks(BlockSource& source);

// The line (1 + the line feeds before it) at which a read of the mapped
// file failed inside the block taken last, when no block was taken since;
// 0 when none did.
std::uint64_t line_of_mapped_failure(const BlockSource& source);

}  // namespace corvel
