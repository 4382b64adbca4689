// The read-ahead helper's hand-over, driven step by step: the test holds
// each fill until it lets it go, so that the run finds the helper filling
// the very block it needs, as it does by chance in whole runs where the
// helper is about as fast as the run.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "blocks/read_ahead.hpp"

namespace corvel {
namespace {

// Fills that wait until the test opens them, and the blocks asked for, in
// order.
struct HeldFills {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t open_below = 0;  // fills of blocks below this return
  std::vector<std::uint64_t> asked;

  static bool fill(void* context, int, std::uint64_t block, std::uint64_t, unsigned) {
    auto& h = *static_cast<HeldFills*>(context);
    std::unique_lock lock(h.mutex);
    h.asked.push_back(block);
    h.changed.notify_all();
    h.changed.wait(lock, [&] { return block < h.open_below; });
    return false;
  }

  // Waits until the helper has asked for `count` blocks; false after a
  // time no helper takes.
  bool wait_asked(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return asked.size() >= count; });
  }
  void open(std::uint64_t below) {
    const std::lock_guard lock(mutex);
    open_below = below;
    changed.notify_all();
  }
  std::vector<std::uint64_t> asked_so_far() {
    const std::lock_guard lock(mutex);
    return asked;
  }
};

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    started_ = start_read_ahead(ahead, HeldFills::fill, &fills);
    if (!started_) GTEST_SKIP() << "no second processor for a helper";
  }
  void TearDown() override {
    fills.open(kNoBlock);
    if (started_) stop_read_ahead(ahead);
  }

  // The run asks for block 0 while the helper is filling it, and reads
  // block 1 meanwhile.
  void catch_the_helper_filling_block_0() {
    ASSERT_TRUE(fills.wait_asked(1));
    EXPECT_EQ(take_ready(ahead, 0), -1);
    ASSERT_TRUE(read_next_meanwhile(ahead, 0));
  }

  ReadAhead ahead;
  HeldFills fills;

 private:
  bool started_ = false;
};

TEST_F(ReadAheadTest, TheRunReadsTheNextBlockWhileTheHelperFillsTheOneItNeeds) {
  ASSERT_NO_FATAL_FAILURE(catch_the_helper_filling_block_0());
  // The helper skips block 1, and its block 0 is kept for the run.
  fills.open(1);
  ASSERT_TRUE(fills.wait_asked(2));
  EXPECT_EQ(fills.asked_so_far(), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_GE(take_ready(ahead, 0), 0);
  EXPECT_EQ(take_ready(ahead, 1), -1);
  EXPECT_FALSE(read_next_meanwhile(ahead, 1));  // the helper is on block 2
  fills.open(3);
  ASSERT_TRUE(fills.wait_asked(3));
  EXPECT_GE(take_ready(ahead, 2), 0);
}

TEST_F(ReadAheadTest, AFillNotDoneWhenTheRunAsksAgainIsTheRunsToRead) {
  ASSERT_NO_FATAL_FAILURE(catch_the_helper_filling_block_0());
  // Still filling when the run has read block 1: the run reads block 0
  // too, and the helper's, done later, is dropped.
  EXPECT_EQ(take_ready(ahead, 0), -1);
  fills.open(3);
  ASSERT_TRUE(fills.wait_asked(3));
  EXPECT_EQ(fills.asked_so_far(), (std::vector<std::uint64_t>{0, 2, 3}));
  EXPECT_EQ(take_ready(ahead, 1), -1);
  EXPECT_GE(take_ready(ahead, 2), 0);
}

// The run reading a block itself may take the next one too, where the
// helper has not claimed it (its asks for that block's bytes then serve
// its own index): the helper skips it.
TEST_F(ReadAheadTest, TheRunClaimsTheNextBlockOnlyWhereTheHelperHasNot) {
  ASSERT_TRUE(fills.wait_asked(1));
  EXPECT_EQ(take_ready(ahead, 0), -1);  // the run reads block 0 itself
  EXPECT_TRUE(claim_next(ahead, 0));
  fills.open(1);
  ASSERT_TRUE(fills.wait_asked(2));
  EXPECT_EQ(fills.asked_so_far(), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(take_ready(ahead, 1), -1);
  EXPECT_FALSE(claim_next(ahead, 1));  // the helper is on block 2
  fills.open(3);
  ASSERT_TRUE(fills.wait_asked(3));
  EXPECT_GE(take_ready(ahead, 2), 0);
}

TEST_F(ReadAheadTest, NoBlockIsTheRunsMeanwhileWhereTheHelperIsNotFillingTheOneItNeeds) {
  fills.open(2);
  ASSERT_TRUE(fills.wait_asked(3));  // blocks 0 and 1 filled, block 2 held
  EXPECT_GE(take_ready(ahead, 0), 0);
  EXPECT_FALSE(read_next_meanwhile(ahead, 0));  // block 1 is ready, not being filled
  EXPECT_GE(take_ready(ahead, 1), 0);
  // A restart drops what was filled: the run reads block 0 itself, and the
  // helper still filling block 2 is not filling the block it needs.
  restart_read_ahead(ahead);
  EXPECT_EQ(take_ready(ahead, 0), -1);
  EXPECT_FALSE(read_next_meanwhile(ahead, 0));
}

}  // namespace
}  // namespace corvel
