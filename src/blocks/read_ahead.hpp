#pragma once
// A helper thread that fills the listing's next blocks into a small ring
// while the run works on the current one: copying a block out of the page
// cache, classifying and indexing it is a fifth of a run, and a processor
// that would otherwise idle can do it meanwhile.
//
// The helper pays only where a processor is idle, and costs nothing where
// none is:
// - It runs at the system's idle priority (platform::run_when_idle), so it
//   never takes a processor from a working thread, this run's or another's.
// - The run never waits for it. A block the helper has ready is taken; any
//   other the run reads itself, and the helper moves on past it. Where the
//   helper is filling the very block the run needs, the run reads the block
//   after it meanwhile, and takes the helper's once it is ready (or reads
//   it too, if it is not by then): so the helper's work is not thrown away,
//   and a helper about as fast as the run does not fall into step with it,
//   both reading every block. On a machine whose processors are all busy
//   the helper rarely runs, and the run reads nearly every block itself, as
//   it would without one.
// - Neither side spins, and neither wakes the other while the run reads: a
//   thread woken by another is often moved to the waker's processor (the
//   system takes an idle virtual processor for a busy one), where an
//   idle-priority helper then sits unrun behind the run for milliseconds.
//   So the run never sleeps on the helper, and a helper with the ring full
//   naps a fraction of the time the run takes to read the ring's blocks,
//   looking again on its own processor. After many naps with nothing to do
//   (the run is waiting for its user, or writing) it sleeps, and so it does
//   at once where waits cannot be that short (Windows); the run wakes it
//   once half the ring is free, and it leaves the run's processor again if
//   the wake-up put it there.
// - The helper starts off the run's processor, and one told to end is
//   taken onto it, so that the run's wait for its end is short even where
//   every processor is busy.
//
// Blocks that come from one stream (a compressed listing, decompressed in
// order) cannot be read by the run beside a fill: the stream is at one
// place at a time. There the two take turns at the stream. The helper
// decompresses the next blocks into the ring while the run works, as
// above; the run takes the block it needs from the ring, or, where the
// helper has not claimed it, decompresses it itself, the stream then its
// own. Only where the helper is decompressing the very block the run needs
// does the run wait, for that one block. Where no processor is idle, the
// helper fills only while some run waits: on the run's own processor, the
// two taking turns at a cost of switches, naps and caches, or, caught in a
// fill behind another busy thread, not for milliseconds. The run looks
// every so many waits: more threads ready to run than processors (where
// the system says) twice in a row, waits that end with fills on the run's
// processor time after time, or waits longer than a few fills take, show
// that no processor is idle. The helper then claims no more blocks of the listing,
// and the run decompresses on alone once it has taken those in the ring,
// as it would without a helper.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

namespace corvel {

// The run reads one slot while the helper fills up to the others.
inline constexpr int kRingSlots = 8;

inline constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint64_t>::max();

struct ReadAhead {
  // Fills ring slot `slot` with the file's block number `block`; true when
  // that is the file's last block, or its read failed. The run was done
  // with the blocks before `run_done_before` when the fill began, in the
  // pass `generation` counts (a rewind since begins another).
  bool (*fill)(void* context, int slot, std::uint64_t block, std::uint64_t run_done_before,
               unsigned generation) = nullptr;
  void* context = nullptr;

  std::mutex mutex;
  std::condition_variable helper_wakes;
  // The blocks come from one stream (see above); fixed while the helper runs.
  bool in_order = false;
  std::condition_variable fill_ends;  // for a run that waits on a fill in order
  // Everything below is under `mutex`; a slot's bytes belong to the helper
  // while it fills it, and to the run from when it is ready.
  enum class SlotState : std::uint8_t { kFree, kFilling, kReady };
  struct Slot {
    std::uint64_t block = 0;
    unsigned generation = 0;  // of the fill that has or holds the slot
    SlotState state = SlotState::kFree;
  };
  Slot slots[kRingSlots];
  std::uint64_t next_take = 0;   // the block the run takes next
  std::uint64_t next_claim = 0;  // the block the helper fills next
  // A block before next_take that the run will still take from the helper,
  // while it reads the next one itself; kNoBlock when there is none.
  std::uint64_t awaited = kNoBlock;
  std::uint64_t last_block = std::numeric_limits<std::uint64_t>::max();
  unsigned generation = 0;     // counts restarts: a fill begun before one is dropped
  int held = -1;               // the slot the run reads
  bool helper_sleeps = false;  // until woken, not napping
  // In order: the stream is the run's (the helper claims nothing), and the
  // run waits for a fill to end.
  bool run_has_stream = false;
  bool run_waits = false;
  // In order: the helper claims no more blocks of this listing (waits for
  // fills showed that no processor is idle for it); the processor the last
  // fill ended on (-1 where the system does not say), and how many waits
  // in a row ended with a fill on the run's own.
  bool retired = false;
  int fill_processor = -1;
  int fills_on_run_processor = 0;
  // Fills ended so far, and as many as had when the run was last told that
  // a fill is under way: its wait ends with that fill.
  std::uint64_t fills_ended = 0;
  std::uint64_t fills_seen = 0;
  bool stopping = false;

  int run_processor = -1;  // where the run was when it started the helper
  // The run's: its waits for fills before it looks again whether a
  // processor is idle, the looks in a row that found none, and the waits
  // that outlasted a few fills.
  int waits_to_look = 1;
  int busy_looks = 0;
  int long_waits = 0;
  std::thread helper;
};

// The hand-over of the ring, every call under the ring's mutex:
//
//   slot state   moved by    to          when
//   free         helper      filling     claim_fill: the next block not taken
//                                         or claimed by the run, into a free
//                                         slot the run does not hold
//   filling      helper      ready       finish_fill: the fill's generation
//                                         is the ring's, and the run has not
//                                         passed the block (or awaits it)
//   filling      helper      free        finish_fill otherwise: the fill is
//                                         dropped
//   ready        run         held        take_ready(block) of its block: the
//                                         run reads the slot until its next
//                                         take_ready
//   ready        run         free        take_ready of a later block (the run
//                                         read it by itself), or a restart
//   held         run         free        the run's next take_ready, or a
//                                         restart
//
// In order, the stream is the helper's from claim_fill to finish_fill and
// the run's from a take_in_order or look_in_order that gives
// kStreamIsTheRuns to its give_back_stream; claim_fill claims nothing
// while the run has it, and the run has it only while no slot is filling.
//
// Otherwise the run never waits for a fill: a block the helper has not filled is the
// run's to read (take_ready gives -1 and moves next_claim past it);
// read_next_meanwhile and claim_next give it the block after too. A fill
// begun before restart_read_ahead has the old generation and is dropped when
// it ends; the bytes of a held slot are never the helper's. The helper's
// loop (serve) is claim_fill, the fill without the mutex, finish_fill; a
// test drives the same steps, in any order, without the thread.
struct FillClaim {
  int slot = -1;
  std::uint64_t block = 0;
  std::uint64_t run_done_before = 0;  // see ReadAhead::fill
  unsigned generation = 0;
};
// The helper's steps: claims the next block to fill into a free slot, or
// false when there is none (the ring full, the file's last block claimed,
// or the helper told to stop); then, the fill done, says whether it was the
// file's last block (or failed).
bool claim_fill(ReadAhead& ahead, FillClaim& claim);
void finish_fill(ReadAhead& ahead, const FillClaim& claim, bool last);

// Starts the helper. False when no second processor is free to run it or no
// thread can be had: the run then reads every block itself.
// `in_order`: the blocks come from one stream.
bool start_read_ahead(ReadAhead& ahead,
                      bool (*fill)(void*, int, std::uint64_t, std::uint64_t, unsigned),
                      void* context, bool in_order = false);

// The run's side. The ring slot that holds block `block`, which the run
// reads until its next call; or -1, when the helper has not filled it: the
// block is then the run's to read, and the helper will not fill it.
int take_ready(ReadAhead& ahead, std::uint64_t block);
// After take_ready(block) gave -1: when the helper is filling `block` just
// then, the block after it becomes the run's to read (the helper skips it),
// and true. The run then asks take_ready(block) again, which gives the
// helper's slot if the fill is done by then; the run reads it itself if
// not.
bool read_next_meanwhile(ReadAhead& ahead, std::uint64_t block);
// After take_ready(block) gave -1: when the helper has not claimed the
// block after it either, that block becomes the run's to read too (the
// helper skips it), and true.
bool claim_next(ReadAhead& ahead, std::uint64_t block);
// The run's side in order. The ring slot that holds block `block`, taken
// as take_ready takes it; or kFillUnderWay, while the helper decompresses
// (the run waits with wait_for_fill, then asks again); or
// kStreamIsTheRuns: the helper has not claimed the block and will not, and
// the stream is the run's, at that block, until give_back_stream.
inline constexpr int kStreamIsTheRuns = -1;
inline constexpr int kFillUnderWay = -2;
int take_in_order(ReadAhead& ahead, std::uint64_t block);
// The same, to look at block `block` (the one the run takes next, or the
// one it took last) without taking it: the ring and its claims are left as
// they are.
int look_in_order(ReadAhead& ahead, std::uint64_t block);
// After kFillUnderWay: returns once the fill under way then has ended (the
// helper may have begun the next).
void wait_for_fill(ReadAhead& ahead);
void give_back_stream(ReadAhead& ahead);
// Drops every block filled: the next block taken is block 0 again.
void restart_read_ahead(ReadAhead& ahead);
// Stops the helper and joins it.
void stop_read_ahead(ReadAhead& ahead);

}  // namespace corvel
