/*
 * Packs each release mark as a pass and an offset in one 64-bit atomic, and moves the marks by
 * compare-and-swap so the helper and the run both give pages back without a lock. The helper
 * claims a range by moving released_to, then reports it with release_done; the run reckons from
 * released_done and moves both marks. begin_pass resets both to offset 0 of a new pass, after
 * which marks from an older pass no longer move.
 */
#include "blocks/page_release.hpp"

namespace corvel {

namespace {

// A mark: the pass in the top 16 bits, the offset below them.
constexpr int kOffsetBits = 48;  // 256 TiB
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

// Pass 3 at offset 4096 gives 3 << 48 | 4096; only the low 16 bits of the pass are kept, so pass
// 65536 compares as pass 0.
std::uint64_t mark(unsigned pass, std::uint64_t offset) {
  return std::uint64_t{pass & 0xFFFFU} << kOffsetBits | offset;
}
std::uint64_t offset_of(std::uint64_t m) {
  return m & kOffsetMask;
}
bool same_pass(std::uint64_t a, std::uint64_t b) {
  return (a >> kOffsetBits) == (b >> kOffsetBits);
}

// Moves the mark up to `to`, within the pass of `to` only.
void advance_to(std::atomic<std::uint64_t>& m, std::uint64_t to) {
  // A failed exchange reloads `at`, so the loop stops once another thread has moved the mark as
  // far or further, and never moves it back.
  std::uint64_t at = m.load(std::memory_order_relaxed);
  while (same_pass(at, to) && offset_of(at) < offset_of(to) &&
         !m.compare_exchange_weak(at, to, std::memory_order_relaxed)) {
  }
}

}  // namespace

void begin_pass(PageRelease& r, unsigned pass) {
  r.released_to.store(mark(pass, 0), std::memory_order_relaxed);
  r.released_done.store(mark(pass, 0), std::memory_order_relaxed);
}

PageRange claim_release(PageRelease& r, unsigned pass, std::uint64_t to, std::uint64_t at_least) {
  std::uint64_t from = r.released_to.load(std::memory_order_relaxed);
  const std::uint64_t next = mark(pass, to);
  // With released_to at 1 MiB, `to` at 1.5 MiB and at_least 1 MiB, 1.5 is below 2, so nothing is
  // claimed yet.
  if (!same_pass(from, next) || to < offset_of(from) + at_least) return {};
  // A single try: losing it means another release moved the mark first, so this claims nothing
  // rather than retrying.
  if (!r.released_to.compare_exchange_strong(from, next, std::memory_order_relaxed)) return {};
  return {offset_of(from), to};
}

void release_done(PageRelease& r, unsigned pass, std::uint64_t to) {
  advance_to(r.released_done, mark(pass, to));
}

PageRange run_release(PageRelease& r, unsigned pass, std::uint64_t to, std::uint64_t at_least) {
  const std::uint64_t done = r.released_done.load(std::memory_order_relaxed);
  // Reckoned from released_done, so the range returned may overlap one a helper has claimed and
  // not yet given back.
  if (!same_pass(done, mark(pass, 0)) || to < offset_of(done) + at_least) return {};
  advance_to(r.released_to, mark(pass, to));
  advance_to(r.released_done, mark(pass, to));
  return {offset_of(done), to};
}

std::uint64_t released_below(const PageRelease& r) {
  return offset_of(r.released_to.load(std::memory_order_relaxed));
}

}  // namespace corvel
