#include "blocks/block_source.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/compiler.hpp"

namespace corvel {

namespace {

struct {
  std::atomic<void (*)()> fill_begins{nullptr};
  std::atomic<void (*)()> release_claimed{nullptr};
} helper_hooks;

// The mapped bytes a run keeps in its memory before they are released,
// two or three megabytes at a time (each release interrupts every processor
// that runs one of the run's threads; at one megabyte those interruptions
// cost a run alone about 3 %): by the helper, off the run's processor, and
// by the run itself only where the helper lags (on a machine whose
// processors are all busy it rarely runs). Behind the run and in the
// helper's ring together they stay under 4.5 MiB, which a long listing's
// tables (about 9 MB at 5 million lines) leave room for under 16 MB.
constexpr std::uint64_t kReleaseBytes = std::uint64_t{2} << 20;
constexpr std::uint64_t kRunReleaseBytes = std::uint64_t{3} << 20;

// The helper's release, where it runs: the mapping's pages before `to`
// once 2 MiB wait, in the pass its fill began in.
void release_behind(BlockSource& s, unsigned pass, std::uint64_t to) {
  const PageRange range = claim_release(s.shared.release, pass, to, kReleaseBytes);
  if (range.empty()) return;
  if (const auto hook = helper_hooks.release_claimed.load(std::memory_order_relaxed)) hook();
  platform::release_pages(s.fixed.mapping, range.from, range.to);
  release_done(s.shared.release, pass, to);
}

// The run's release, once `at_least` bytes wait from the last release that
// is done: not merely begun, as a helper's may be and then stay for as long
// as the helper, at idle priority on a busy machine, is kept off every
// processor, with its pages in the run's memory. The run then releases
// them too (twice is harmless).
void release_behind_run(BlockSource& s, std::uint64_t to, std::uint64_t at_least) {
  const PageRange range = run_release(s.shared.release, s.run.pass, to, at_least);
  if (!range.empty()) platform::release_pages(s.fixed.mapping, range.from, range.to);
}

// Where the blocks' bytes come from.
BlockInput input_of(BlockSource& s) {
  return {s.fixed.file, s.shared.decompressor.get()};
}

// The mapping while its blocks are trusted; else none, and blocks are read.
const platform::Mapping& trusted_mapping(const BlockSource& s) {
  static const platform::Mapping none;
  return s.shared.mapping_trusted.load(std::memory_order_acquire) ? s.fixed.mapping : none;
}

bool fill_ring_slot(void* context, int slot, std::uint64_t block, std::uint64_t run_done_before,
                    unsigned pass) {
  auto& s = *static_cast<BlockSource*>(context);
  if (const auto hook = helper_hooks.fill_begins.load(std::memory_order_relaxed)) hook();
  Block& b = s.shared.ring[slot];
  s.shared.ring_failed[slot] =
      fill_block(input_of(s), trusted_mapping(s), block * s.fixed.block_size, s.fixed.block_size,
                 *s.fixed.kernel, s.helper.ring_classes, b);
  release_behind(s, pass, run_done_before * s.fixed.block_size);
  return s.shared.ring_failed[slot] || b.size < s.fixed.block_size;
}

// The slot of block `number` from a helper that decompresses in order, as
// `ask` (take_in_order or look_in_order) gives it once no fill it waits
// for is under way; or kStreamIsTheRuns: the run then decompresses itself,
// and gives the stream back.
int in_turn(BlockSource& s, std::uint64_t number, int (*ask)(ReadAhead&, std::uint64_t)) {
  int slot = kFillUnderWay;
  while ((slot = ask(s.shared.ahead, number)) == kFillUnderWay)
    wait_for_fill(s.shared.ahead);
  return slot;
}

// Handing blocks over costs more than it saves on a listing of a few.
constexpr std::uint64_t kReadAheadBlocks = 4;

}  // namespace

void set_helper_hooks(const HelperHooks& hooks) {
  helper_hooks.fill_begins.store(hooks.fill_begins);
  helper_hooks.release_claimed.store(hooks.release_claimed);
}

bool open_blocks(BlockSource& source, platform::Directory dir, const char* name,
                 const BlockWays& ways, platform::OpenError& error) {
  close_blocks(source);
  std::uint64_t size = 0;
  if (!platform::open_listing_file(dir, name, source.fixed.file, size, error)) return false;
  // A compressed listing is read through its decompressor, block after
  // block; an archive of another kind is refused.
  unsigned char first[kFormatMarkBytes];
  const platform::ReadResult marks =
      platform::read_at(source.fixed.file, 0, reinterpret_cast<char*>(first), sizeof first);
  const ListingFormat format = format_of(first, marks.bytes);
  if (format != ListingFormat::kPlain) {
    if (format_read(format))
      source.shared.decompressor = open_decompressor(source.fixed.file, format);
    if (source.shared.decompressor == nullptr) {
      error.why = platform::OpenFailure::kArchive;
      const std::string_view name_of_format = format_name(format);
      name_of_format.copy(error.message, sizeof error.message - 1);
      error.message[std::min(name_of_format.size(), sizeof error.message - 1)] = '\0';
      platform::close_file(source.fixed.file);
      return false;
    }
  }
  const bool compressed = source.shared.decompressor != nullptr;
  // A listing is at least as long as its compressed form; its size is known
  // at its end alone.
  const std::uint64_t at_least = size;
  if (compressed) size = platform::File::kNever;
  source.fixed.file_size = size;
  source.fixed.block_size =
      ways.block_size > 0 && ways.block_size < kBlockSize ? ways.block_size : kBlockSize;
  source.fixed.kernel = ways.kernel;
  source.run.readable_to = platform::File::kNever;
  source.run.mapping_failure_met = false;
  source.shared.mapping_trusted = ways.mapped && !compressed &&
                                  platform::map_file(source.fixed.file, size, source.fixed.mapping);
  rewind_blocks(source);
  // The release marks begin in the pass the helper's fills carry.
  source.run.pass = source.shared.ahead.generation;
  begin_pass(source.shared.release, source.run.pass);
  source.fixed.reading_ahead =
      ways.read_ahead && at_least >= kReadAheadBlocks * source.fixed.block_size &&
      start_read_ahead(source.shared.ahead, fill_ring_slot, &source, compressed);
  return true;
}

void close_blocks(BlockSource& source) {
  if (source.fixed.reading_ahead) stop_read_ahead(source.shared.ahead);
  source.fixed.reading_ahead = false;
  platform::unmap_file(source.fixed.mapping);
  source.shared.decompressor.reset();
  platform::close_file(source.fixed.file);
}

bool byte_at(BlockSource& s, std::uint64_t offset) {
  if (offset >= s.run.readable_to) return false;
  Decompressor* const stream = s.shared.decompressor.get();
  if (stream == nullptr) return offset < s.fixed.file_size;
  if (!s.fixed.reading_ahead) return decompressed_byte_at(*stream, offset);
  // The helper may have decompressed the block that holds the byte, or be
  // decompressing it: the stream is then past it, or not the run's.
  const std::uint64_t number = offset / s.fixed.block_size;
  const int slot = in_turn(s, number, look_in_order);
  if (slot >= 0) return offset - number * s.fixed.block_size < s.shared.ring[slot].size;
  const bool there = decompressed_byte_at(*stream, offset);
  give_back_stream(s.shared.ahead);
  return there;
}

namespace {

// The block of size 0 that says there is nothing more.
const Block& no_more_blocks(BlockSource& s, std::uint64_t offset) {
  s.run.current = nullptr;
  s.run.next_in_place = nullptr;
  s.run.own.offset = offset;
  s.run.own.size = 0;
  s.run.own.has_nul = false;
  s.run.own.lines.count = 0;
  s.run.ended = true;
  return s.run.own;
}

// The line feeds of `block` before the file's byte `at`.
std::uint64_t line_feeds_before(const Block& block, std::uint64_t at) {
  const std::size_t within = at > block.offset ? static_cast<std::size_t>(at - block.offset) : 0;
  const auto* ends = block.lines.end;
  return static_cast<std::uint64_t>(
      std::lower_bound(ends, ends + block.lines.count, static_cast<std::uint32_t>(within)) - ends);
}

// Where reads of the mapping may have met zeros (the file shrank under
// it): the first byte that may have, or kNever. Asking the file its size
// is a system call, made once a block.
std::uint64_t first_zero(const BlockSource& s, bool ask_the_file) {
  std::uint64_t at = platform::File::kNever;
  if (s.run.mapping_failure_met || s.fixed.mapping.bytes == nullptr) return at;
  const platform::File none;
  if (!platform::mapping_failed(s.fixed.mapping, ask_the_file ? s.fixed.file : none, at)) {
    return platform::File::kNever;
  }
  return at;
}

bool holds(const Block* block, std::uint64_t at) {
  return block != nullptr && at < block->offset + block->size;
}

// The run's reads of the block it took last met zeros: the listing fails
// at the first of them, and whatever is read later is read from the file.
void fail_at_zeros_in_current(BlockSource& s, std::uint64_t zero) {
  const std::uint64_t at = std::max(zero, s.run.current->offset);
  s.run.mapping_failure_met = true;
  s.shared.mapping_trusted.store(false, std::memory_order_release);
  s.run.failed = true;
  s.run.failed_at = at;
  s.run.line_feeds += line_feeds_before(*s.run.current, at) - s.run.current->lines.count;
}

bool in_place(const Block& block) {
  return block.data != block.bytes;
}

// A block indexed in place where the file now holds less is not the run's
// yet: false then, and the mapping is trusted no more, so that the block
// is read again from the file as it now is.
bool still_whole(BlockSource& s, const Block& block, std::uint64_t zero) {
  if (!in_place(block) || !holds(&block, zero)) return true;
  s.shared.mapping_trusted.store(false, std::memory_order_release);
  return false;
}

// Where the helper is filling block `number` just then, the run reads the
// block after it meanwhile and then takes the helper's: the slot, or -1
// when the fill is not done by then (the run reads it itself).
int take_after_reading_next(BlockSource& s, std::uint64_t number) {
  const std::uint64_t next = (number + 1) * s.fixed.block_size;
  if (next >= s.fixed.file_size || !read_next_meanwhile(s.shared.ahead, number)) return -1;
  s.run.own_next_failed = fill_block(input_of(s), trusted_mapping(s), next, s.fixed.block_size,
                                     *s.fixed.kernel, s.run.own_classes, s.run.own_next);
  s.run.own_next_number = number + 1;
  return take_ready(s.shared.ahead, number);
}

// A block the run indexes itself is read from memory as it is indexed, the
// index waiting at each step. Where the run will index the block after it
// too (there is no helper, or the helper lags and leaves that block to the
// run, as on a machine whose processors are all busy), the run's reads of
// this block ask for the next one's bytes meanwhile, and its pages are
// mapped now so that the asks land: its index then reads from the cache.
const char* next_to_ask_for(BlockSource& s, std::uint64_t number) {
  if constexpr (!kPrefetches) return nullptr;
  const std::uint64_t next = (number + 1) * s.fixed.block_size;
  const std::uint64_t next_end = next + s.fixed.block_size;
  if (!in_place(s.run.own) || next_end > s.fixed.file_size || next_end > s.run.readable_to)
    return nullptr;
  if (s.fixed.reading_ahead && !claim_next(s.shared.ahead, number)) return nullptr;
  platform::map_ahead(s.fixed.mapping, next, next_end);
  return s.fixed.mapping.bytes + next;
}

}  // namespace

const Block& next_block(BlockSource& s) {
  const std::uint64_t number = s.run.next++;
  const std::uint64_t offset = number * s.fixed.block_size;
  // The block taken last is the run's only until this call hands over the
  // next: a ring slot goes back to the helper then.
  const std::uint64_t behind = s.run.current != nullptr ? s.run.current->offset : 0;
  std::uint64_t zero = first_zero(s, true);
  if (holds(s.run.current, zero)) {
    fail_at_zeros_in_current(s, zero);
    return no_more_blocks(s, offset);
  }
  // Past a short block (the file's end, or a read error) nothing is read:
  // a later block could only leave a gap in the listing.
  if (s.run.ended || offset >= s.run.readable_to) return no_more_blocks(s, offset);
  // Once a read has failed, the run reads what is left before it itself;
  // the stream of a compressed listing is then the run's alone.
  const bool capped = s.run.readable_to != platform::File::kNever;
  const bool in_order = s.fixed.reading_ahead && s.shared.ahead.in_order;
  if (in_order && capped) {
    stop_read_ahead(s.shared.ahead);
    s.fixed.reading_ahead = false;
  }
  const bool by_turns = in_order && !capped;
  int slot = -1;
  if (by_turns) {
    slot = in_turn(s, number, take_in_order);
  } else if (s.fixed.reading_ahead && !capped) {
    slot = take_ready(s.shared.ahead, number);
  }
  const bool stream_is_ours = by_turns && slot < 0;
  bool read_before = s.run.own_next_number == number;
  s.run.own_next_number = kNoBlock;
  if (slot < 0 && !read_before && s.fixed.reading_ahead && !capped && !by_turns) {
    slot = take_after_reading_next(s, number);
  }
  if (slot >= 0 && !still_whole(s, s.shared.ring[slot], zero)) slot = -1;
  if (read_before && !still_whole(s, s.run.own_next, zero)) read_before = false;
  const Block* block = &s.run.own;
  if (slot >= 0) {
    block = &s.shared.ring[slot];
    s.run.failed = s.shared.ring_failed[slot];
  } else if (read_before) {
    block = &s.run.own_next;
    s.run.failed = s.run.own_next_failed;
  } else {
    const std::size_t capacity = s.run.readable_to - offset < s.fixed.block_size
                                     ? static_cast<std::size_t>(s.run.readable_to - offset)
                                     : s.fixed.block_size;
    s.run.failed = fill_block(input_of(s), trusted_mapping(s), offset, capacity, *s.fixed.kernel,
                              s.run.own_classes, s.run.own);
    zero = std::min(zero, first_zero(s, false));
    if (!still_whole(s, s.run.own, zero)) {
      s.run.failed = fill_block(input_of(s), trusted_mapping(s), offset, capacity, *s.fixed.kernel,
                                s.run.own_classes, s.run.own);
    }
    if (stream_is_ours) give_back_stream(s.shared.ahead);
  }
  s.run.next_in_place = block == &s.run.own && !s.run.failed ? next_to_ask_for(s, number) : nullptr;
  s.run.failed_at = offset + block->size;
  s.run.ended = s.run.failed || block->size < s.fixed.block_size;
  s.run.line_feeds += block->lines.count;
  // The blocks before the one taken last are read: their pages may go.
  release_behind_run(s, behind, s.fixed.reading_ahead ? kRunReleaseBytes : kReleaseBytes);
  s.run.current = block;
  return *block;
}

void rewind_blocks(BlockSource& s) {
  if (s.fixed.reading_ahead) restart_read_ahead(s.shared.ahead);
  // The last pass's pages not yet released would stay in the run's memory
  // through the whole next pass, beside that pass's own.
  platform::release_pages(s.fixed.mapping, released_below(s.shared.release), s.fixed.file_size);
  // The helper's fills of the new pass carry the read-ahead's generation.
  s.run.pass = s.fixed.reading_ahead ? s.shared.ahead.generation : s.run.pass + 1;
  s.run.next = 0;
  s.run.own_next_number = kNoBlock;
  s.run.ended = false;
  s.run.failed = false;
  s.run.line_feeds = 0;
  s.run.current = nullptr;
  s.run.next_in_place = nullptr;
  begin_pass(s.shared.release, s.run.pass);
}

std::uint64_t line_of_mapped_failure(const BlockSource& s) {
  const std::uint64_t zero = first_zero(s, true);
  if (!holds(s.run.current, zero)) return 0;
  const std::uint64_t at = std::max(zero, s.run.current->offset);
  return 1 + s.run.line_feeds - s.run.current->lines.count + line_feeds_before(*s.run.current, at);
}

}  // namespace corvel
