#pragma once
// Which pages of a mapped listing the run has read and may give back, kept
// by two marks that the run and the helper both move (blocks/read_ahead.hpp
// runs the helper): released_to, the offset below which a release has
// begun; released_done, the one below which it is done. Each mark also
// holds the pass it was reckoned in (the read-ahead's generation, which a
// rewind moves on), so that a release reckoned in one pass, by a helper's
// fill begun before a rewind, never moves the marks of the next: the next
// pass would otherwise keep every page below the old place in memory.
//
// The functions only move the marks and say which bytes to give back; the
// caller gives them back (platform::release_pages). The marks are atomics,
// moved by compare-and-swap: the helper moves them where it runs, beside
// the run, without the ring's mutex, which the run must never wait on.

#include <atomic>
#include <cstdint>

namespace corvel {

struct PageRelease {
  std::atomic<std::uint64_t> released_to{0};
  std::atomic<std::uint64_t> released_done{0};
};

// Bytes [from, to) of the mapping to give back; none when from == to.
struct PageRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool empty() const { return from >= to; }
};

// Both marks at the start of pass `pass`: nothing released in it yet.
void begin_pass(PageRelease& r, unsigned pass);

// The helper's release, reckoned in pass `pass` up to `to`: once `at_least`
// bytes wait behind it, the range it has claimed (and must give back, then
// call release_done); none when another release has claimed it, or the
// pass is over.
PageRange claim_release(PageRelease& r, unsigned pass, std::uint64_t to, std::uint64_t at_least);
void release_done(PageRelease& r, unsigned pass, std::uint64_t to);

// The run's release in pass `pass` up to `to`, once `at_least` bytes wait
// behind the last release that is done (not merely begun, as a helper's
// held off every processor may be): the range to give back, the marks
// already moved past it.
PageRange run_release(PageRelease& r, unsigned pass, std::uint64_t to, std::uint64_t at_least);

// The offset below which releases have begun, in whichever pass.
std::uint64_t released_below(const PageRelease& r);

}  // namespace corvel
