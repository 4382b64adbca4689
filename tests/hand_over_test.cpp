// The hand-over of blocks between the run and the read-ahead helper
// (blocks/read_ahead.hpp) and their release of pages (blocks/page_release.hpp),
// driven by a deterministic scheduler instead of a thread: every order of the
// run's calls and the helper's steps up to a bound is played, on a file of a
// few blocks, with a rewind anywhere between two blocks. After each step the
// block the run takes must be its own block's bytes, the helper must never
// fill the slot the run reads, the release marks must never stand past the
// run, and no page far behind the run may stay in its memory. Blocks that
// come from one stream are played too, with the run's looks ahead: there
// the run and the helper must never use the stream at once, and the stream
// must go on from where it is, starting again only at the first block, also
// once the helper is retired while the run waits.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/page_release.hpp"
#include "blocks/read_ahead.hpp"

namespace corvel::test {
namespace {

constexpr std::uint64_t kBlocks = 5;
constexpr std::uint64_t kBlockBytes = 4096;
constexpr std::uint64_t kHelperReleaseBlocks = 1;  // the helper's 2 MiB, in blocks here
constexpr std::uint64_t kRunReleaseBlocks = 2;     // the run's 3 MiB
constexpr int kMostSteps = 18;
// A block in order takes the run more steps, and looks are played besides.
constexpr int kMostStepsInOrder = 14;

enum class Step : std::uint8_t { kRun, kHelper, kRewind, kLook, kRetire };

// The run, the helper and what they share, played one step at a time. The
// run's part follows next_block (blocks/block_source.cpp) call by call.
class World {
 public:
  explicit World(bool in_order) {
    for (int& b : slot_block_)
      b = -1;
    ring_.in_order = in_order;
    begin_pass(release_, 0);
  }

  bool enabled(Step step) const {
    switch (step) {
      case Step::kRun:
        // wait_for_fill returns once the fill under way has ended
        if (pc_ == Pc::kWait) return !filling() || ring_.fills_ended != ring_.fills_seen;
        return !(pc_ == Pc::kTake && next_ == kBlocks);
      case Step::kHelper:
        return helper_ != Helper::kIdle ||
               (ring_.next_claim <= ring_.last_block && has_free_slot());
      case Step::kRewind:
        return pc_ == Pc::kTake && rewinds_left_ > 0;
      case Step::kLook:
        return ring_.in_order && pc_ == Pc::kTake && next_ < kBlocks;
      case Step::kRetire:
        return ring_.in_order && pc_ == Pc::kWait && !ring_.retired;
    }
    return false;
  }

  void play(Step step) {
    if (step == Step::kRun) (ring_.in_order ? run_in_order_step() : run_step());
    if (step == Step::kHelper) helper_step();
    if (step == Step::kRewind) rewind();
    if (step == Step::kLook) look();
    if (step == Step::kRetire) retire();
    check_marks_and_pages();
  }

  const std::string& failure() const { return failure_; }

 private:
  enum class Pc : std::uint8_t {
    kTake,
    kMeanwhile,
    kTakeAgain,
    kClaimNext,
    kRelease,  // either way
    kWait,
    kOwnRead,
    kGiveBack  // in order
  };
  enum class Helper : std::uint8_t { kIdle, kClaimed, kFilled };

  bool has_free_slot() const {
    for (int k = 0; k < kRingSlots; ++k) {
      if (ring_.slots[k].state == ReadAhead::SlotState::kFree && k != ring_.held) return true;
    }
    return false;
  }

  bool filling() const {
    for (const ReadAhead::Slot& slot : ring_.slots) {
      if (slot.state == ReadAhead::SlotState::kFilling) return true;
    }
    return false;
  }

  // The stream decompresses block `block` for `who`: it must be no one
  // else's just then, and go on from where it is (or start again at the
  // first block).
  void decompress(std::uint64_t block, bool by_run, const std::string& who) {
    const bool run_has_it = pc_ == Pc::kOwnRead || pc_ == Pc::kGiveBack;
    if (by_run ? helper_ != Helper::kIdle : run_has_it) {
      fail(who + " decompresses while the other has the stream");
    }
    if (block != stream_at_ && block != 0) {
      fail(who + " starts the stream again for block " + std::to_string(block) +
           " where it stands at block " + std::to_string(stream_at_));
    }
    stream_at_ = block + 1;
  }

  void fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
  }

  // The bytes the run takes from a slot must be its block's.
  void taken_from_slot(int slot) {
    if (slot_block_[slot] != static_cast<int>(next_)) {
      fail("block " + std::to_string(next_) + " taken from a slot holding block " +
           std::to_string(slot_block_[slot]));
    }
    taken();
  }

  void taken() { pc_ = Pc::kRelease; }

  void run_step() {
    switch (pc_) {
      case Pc::kTake: {
        const int slot = take_ready(ring_, next_);
        const bool read_before = own_next_ == next_;
        own_next_ = kNoBlock;
        if (slot >= 0) {
          taken_from_slot(slot);
        } else if (read_before) {
          taken();
        } else {
          pc_ = Pc::kMeanwhile;
        }
        return;
      }
      case Pc::kMeanwhile:
        if (next_ + 1 < kBlocks && read_next_meanwhile(ring_, next_)) {
          own_next_ = next_ + 1;  // read by the run while the helper fills its block
          resident_[next_ + 1] = true;
          pc_ = Pc::kTakeAgain;
        } else {
          resident_[next_] = true;  // read by the run itself
          pc_ = Pc::kClaimNext;
        }
        return;
      case Pc::kTakeAgain: {
        const int slot = take_ready(ring_, next_);
        if (slot >= 0) {
          taken_from_slot(slot);
        } else {
          resident_[next_] = true;
          pc_ = Pc::kClaimNext;
        }
        return;
      }
      case Pc::kClaimNext:
        claim_next(ring_, next_);
        taken();
        return;
      case Pc::kRelease: {
        // The run gives back what lies before the block it took last.
        const std::uint64_t behind = held_ == kNoBlock ? 0 : held_;
        give_back(
            run_release(release_, pass_, behind * kBlockBytes, kRunReleaseBlocks * kBlockBytes));
        held_ = next_++;
        pc_ = Pc::kTake;
        return;
      }
      case Pc::kWait:
      case Pc::kOwnRead:
      case Pc::kGiveBack:
        fail("a step of the run in order taken in any order");
        return;
    }
  }

  // As next_block's turns at the stream, call by call.
  void run_in_order_step() {
    switch (pc_) {
      case Pc::kTake: {
        const int slot = take_in_order(ring_, next_);
        if (slot >= 0) {
          taken_from_slot(slot);
        } else {
          pc_ = slot == kFillUnderWay ? Pc::kWait : Pc::kOwnRead;
        }
        return;
      }
      case Pc::kWait:
        wait_for_fill(ring_);  // returns at once: the step is enabled only then
        pc_ = Pc::kTake;
        return;
      case Pc::kOwnRead:
        decompress(next_, true, "the run");
        resident_[next_] = true;
        pc_ = Pc::kGiveBack;
        return;
      case Pc::kGiveBack:
        give_back_stream(ring_);
        taken();
        return;
      case Pc::kMeanwhile:
      case Pc::kTakeAgain:
      case Pc::kClaimNext:
        fail("a step of the run in any order taken in order");
        return;
      case Pc::kRelease:
        run_step();
        return;
    }
  }

  // As byte_at: a look at the block the run takes next, decompressing on
  // into the stream's own bytes where the ring does not have it. The stream
  // stays at that block.
  void look() {
    const int slot = look_in_order(ring_, next_);
    if (slot >= 0 && slot_block_[slot] != static_cast<int>(next_)) {
      fail("a look at block " + std::to_string(next_) + " finds a slot holding block " +
           std::to_string(slot_block_[slot]));
    }
    if (slot != kStreamIsTheRuns) return;
    decompress(next_, true, "the run's look");
    stream_at_ = next_;
    give_back_stream(ring_);
  }

  // As a wait that finds no processor idle for the helper: it claims no
  // more, and the run takes the ring's blocks and decompresses the rest.
  void retire() {
    const std::lock_guard lock(ring_.mutex);
    ring_.retired = true;
  }

  void helper_step() {
    switch (helper_) {
      case Helper::kIdle:
        if (claim_fill(ring_, claim_)) helper_ = Helper::kClaimed;
        return;
      case Helper::kClaimed: {
        if (claim_.slot == ring_.held) fail("the helper fills the slot the run reads");
        slot_block_[claim_.slot] = static_cast<int>(claim_.block);
        if (ring_.in_order) decompress(claim_.block, false, "the helper");
        // A block past the file's end reads nothing; the fill says it is last.
        if (claim_.block < kBlocks) resident_[claim_.block] = true;
        const PageRange range =
            claim_release(release_, claim_.generation, claim_.run_done_before * kBlockBytes,
                          kHelperReleaseBlocks * kBlockBytes);
        give_back(range);
        if (!range.empty()) release_done(release_, claim_.generation, range.to);
        helper_ = Helper::kFilled;
        return;
      }
      case Helper::kFilled:
        finish_fill(ring_, claim_, claim_.block + 1 >= kBlocks);
        helper_ = Helper::kIdle;
        return;
    }
  }

  // As rewind_blocks: the ring restarts, the pass's pages not yet given back
  // go, and the marks begin the next pass.
  void rewind() {
    restart_read_ahead(ring_);
    give_back({released_below(release_), kBlocks * kBlockBytes});
    pass_ = ring_.generation;
    begin_pass(release_, pass_);
    next_ = 0;
    held_ = kNoBlock;
    own_next_ = kNoBlock;
    --rewinds_left_;
  }

  void give_back(const PageRange& range) {
    for (std::uint64_t b = range.from / kBlockBytes; b * kBlockBytes < range.to && b < kBlocks; ++b)
      resident_[b] = false;
  }

  void check_marks_and_pages() {
    // Once the run has asked for its next block, the one it held is no
    // longer its own (next_block's contract): it reads the next.
    const std::uint64_t at = pc_ != Pc::kTake ? next_ : held_ == kNoBlock ? 0 : held_;
    if (released_below(release_) > at * kBlockBytes) {
      fail("pages released up to " + std::to_string(released_below(release_)) +
           " while the run reads block " + std::to_string(at));
    }
    for (std::uint64_t b = 0; b + 2 + kRunReleaseBlocks < at; ++b) {
      if (resident_[b]) fail("block " + std::to_string(b) + " stays far behind the run");
    }
  }

  ReadAhead ring_;
  PageRelease release_;
  unsigned pass_ = 0;
  int slot_block_[kRingSlots];
  bool resident_[kBlocks] = {};
  // The run: the block it takes next, the one it holds, one it read ahead
  // of the helper's, and where it is in taking a block.
  std::uint64_t next_ = 0;
  std::uint64_t held_ = kNoBlock;
  std::uint64_t own_next_ = kNoBlock;
  std::uint64_t stream_at_ = 0;  // the block the stream decompresses next
  Pc pc_ = Pc::kTake;
  int rewinds_left_ = 1;
  // The helper.
  Helper helper_ = Helper::kIdle;
  FillClaim claim_;
  std::string failure_;
};

std::string named(const std::vector<Step>& steps) {
  std::string text;
  for (const Step s : steps)
    text += s == Step::kRun      ? 'r'
            : s == Step::kHelper ? 'h'
            : s == Step::kRewind ? 'R'
            : s == Step::kLook   ? 'l'
                                 : 'x';
  return text;
}

// Plays every order of steps from `prefix` on, up to kMostSteps; returns
// the orders played, and the first that broke a rule in `broken`.
long explore(bool in_order, std::vector<Step>& prefix, std::string& broken) {
  World world(in_order);
  for (const Step s : prefix)
    world.play(s);
  if (!world.failure().empty()) {
    if (broken.empty()) broken = named(prefix) + ": " + world.failure();
    return 1;
  }
  if (prefix.size() == static_cast<std::size_t>(in_order ? kMostStepsInOrder : kMostSteps))
    return 1;
  long orders = 0;
  for (const Step s : {Step::kRun, Step::kHelper, Step::kRewind, Step::kLook, Step::kRetire}) {
    if (!world.enabled(s)) continue;
    prefix.push_back(s);
    orders += explore(in_order, prefix, broken);
    prefix.pop_back();
    if (!broken.empty()) return orders;
  }
  return orders > 0 ? orders : 1;
}

TEST(HandOver, EveryOrderOfTheRunsCallsAndTheHelpersSteps) {
  for (const bool in_order : {false, true}) {
    std::vector<Step> prefix;
    std::string broken;
    const long orders = explore(in_order, prefix, broken);
    EXPECT_EQ(broken, "") << (in_order ? "in order" : "any order");
    // The bound reaches a rewind while a fill begun before it is under way,
    // and the helper's release of that fill after it; in order, a run that
    // waits for a fill, and one that decompresses while the helper waits.
    EXPECT_GT(orders, 10000);
    std::printf("hand-over%s: %ld orders of up to %d steps played\n", in_order ? " in order" : "",
                orders, in_order ? kMostStepsInOrder : kMostSteps);
  }
}

}  // namespace
}  // namespace corvel::test
