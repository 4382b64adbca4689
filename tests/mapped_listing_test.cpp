// A mapped listing that shrinks while it is read (a solver still writing
// it, a copy cut short) is a read error, never a crash: every line read
// before the failed line is the listing's own, the failed line is where the
// reads first met what the file no longer held, and after a rewind the
// listing ends there.

#include <gtest/gtest.h>

#include <memory>

#include <functional>

#include <thread>

#include <chrono>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/mapping.hpp"
#include "reader/listing_reader.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if !defined(_WIN32)

namespace corvel {
namespace {

// Numbered lines of 20 to 119 bytes, `total` bytes in all.
std::vector<std::string> numbered_lines(std::size_t total) {
  std::vector<std::string> lines;
  std::size_t size = 0;
  for (int n = 1; size < total; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line += std::string(static_cast<std::size_t>(13 + (n * 37) % 100), 'x') + "\n";
    size += line.size();
    lines.push_back(line);
  }
  return lines;
}

constexpr std::uint32_t kNoHelper = ~0U;

struct Shrink {
  std::size_t read_first;  // bytes read before the file shrinks
  std::size_t shrink_to;
};

TEST(MappedListing, ShrinkingWhileReadIsAReadFailureEveryWay) {
  const std::vector<std::string> lines = numbered_lines(std::size_t{1} << 20);
  std::string listing;
  for (const std::string& l : lines)
    listing += l;
  const Shrink cases[] = {
      {300000, 100000},  // far behind the reads
      {300000, 0},       // to nothing
      {600000, 590000},  // inside the block being read
      {131072, 131072},  // at a block's end
      {100000, 500000},  // ahead of the reads: they meet it later
      {900000, 1040000},
  };
  for (const Shrink shrink : cases) {
    for (const std::size_t block : {std::size_t{0}, std::size_t{4096}}) {
      // No helper, a helper, and one so slow that the run reads the block
      // after each one it finds the helper filling.
      for (const std::uint32_t pause : {kNoHelper, 0U, 200U}) {
        const bool ahead = pause != kNoHelper;
        const std::string how = "read " + std::to_string(shrink.read_first) + ", shrunk to " +
                                std::to_string(shrink.shrink_to) + ", blocks of " +
                                std::to_string(block) + (ahead ? ", read ahead" : "") +
                                (ahead && pause > 0 ? " slowly" : "");
        test::ScratchDir dir;
        dir.write_file("listing", listing);
        const test::HelperPauses pauses(ahead ? pause : 0, 0);
        ReaderHandle reader = make_listing_reader();
        ReadOptions options;
        options.block_size = block;
        options.read_ahead = ahead;
        options.mapped = true;
        platform::OpenError error;
        ASSERT_TRUE(open_listing(*reader, dir.directory(), "listing", options, error));

        std::vector<std::string> read;
        std::size_t bytes = 0;
        LineView view;
        while (bytes < shrink.read_first && read_view(*reader, view)) {
          read.emplace_back(view.text);
          bytes += view.text.size();
        }
        std::filesystem::resize_file(dir.path() / "listing", shrink.shrink_to);
        while (read_view(*reader, view))
          read.emplace_back(view.text);

        // Either the reads met bytes the file no longer held, and the
        // listing failed at the first of them, or they reached its new end
        // first, and the listing ended there.
        const std::int64_t failed = failed_at_line(*reader);
        const std::size_t before_failure =
            failed > 0 ? static_cast<std::size_t>(failed - 1) : read.size();
        ASSERT_LE(before_failure, read.size()) << how;
        std::string intact;
        for (std::size_t n = 0; n < before_failure; ++n)
          intact += read[n];
        ASSERT_TRUE(intact == listing.substr(0, intact.size()))
            << how << ": failed at line " << failed << ", first difference at byte "
            << std::mismatch(intact.begin(), intact.end(), listing.begin()).first - intact.begin()
            << " of " << intact.size();
        // The failure is at the line that holds the first byte that may
        // have read as zero, which was read or the new end.
        ASSERT_GE(intact.size() + kLineChars, std::min(shrink.shrink_to, bytes)) << how;
        if (failed > 0) {
          ASSERT_GE(intact.size() + kLineChars, shrink.shrink_to) << how;
        }

        // Read again, the listing ends at the failure or the new end, and
        // holds what the file still holds.
        rewind_listing(*reader);
        std::string again;
        while (read_view(*reader, view))
          again += view.text;
        ASSERT_TRUE(again == listing.substr(0, again.size())) << how;
        ASSERT_LE(again.size(), shrink.shrink_to) << how;
        ASSERT_GE(again.size(), std::min(intact.size(), shrink.shrink_to)) << how;
        EXPECT_EQ(failed_at_line(*reader), failed) << how;
      }
    }
  }
}

// The reads of a block indexed whole before the file shrank: the failure
// is at the line that holds the file's new end, though the bytes after it
// up to the end of its page read as zeros without a fault.
TEST(MappedListing, TheFailureIsAtTheNewEndNotAtTheFault) {
  const std::vector<std::string> lines = numbered_lines(std::size_t{1} << 20);
  std::string listing;
  for (const std::string& l : lines)
    listing += l;
  test::ScratchDir dir;
  dir.write_file("listing", listing);
  ReaderHandle reader = make_listing_reader();
  ReadOptions options;
  options.read_ahead = false;
  platform::OpenError error;
  ASSERT_TRUE(open_listing(*reader, dir.directory(), "listing", options, error));
  LineView view;
  ASSERT_TRUE(read_view(*reader, view));
  std::filesystem::resize_file(dir.path() / "listing", 1000);
  std::string text;
  while (read_view(*reader, view))
    text.assign(view.text);
  std::size_t at = 0;
  std::int64_t line = 1;
  while (at + lines[static_cast<std::size_t>(line - 1)].size() <= 1000)
    at += lines[static_cast<std::size_t>(line++ - 1)].size();
  EXPECT_EQ(failed_at_line(*reader), line);
}

// Pages mapped ahead of the reads past the end of a file that shrank are
// no fault: they are left to the reads, which find the new end as above.
TEST(MappedListing, MappingAheadPastAShrunkEndIsNoFault) {
  test::ScratchDir dir;
  dir.write_file("listing", std::string(std::size_t{1} << 20, 'x'));
  platform::File file;
  std::uint64_t size = 0;
  platform::OpenError error;
  ASSERT_TRUE(platform::open_listing_file(dir.directory(), "listing", file, size, error));
  platform::Mapping mapping;
  ASSERT_TRUE(platform::map_file(file, size, mapping));
  std::filesystem::resize_file(dir.path() / "listing", 5000);
  platform::map_ahead(mapping, 0, size);
  std::uint64_t first_zero = 0;
  EXPECT_TRUE(platform::mapping_failed(mapping, file, first_zero));
  EXPECT_EQ(first_zero, 5000U);
  EXPECT_EQ(mapping.bytes[4999], 'x');
  platform::unmap_file(mapping);
  platform::close_file(file);
}

#if defined(__linux__)
// The kilobytes of the mapping of `file` in this process's memory, from
// the system's account of its mappings; -1 when none is found.
long resident_kib_of_mapping(const std::filesystem::path& file) {
  std::ifstream smaps("/proc/self/smaps");
  const std::string name = std::filesystem::canonical(file).string();
  long kib = -1;
  bool in_it = false;
  for (std::string line; std::getline(smaps, line);) {
    const bool header = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                        line.find('-') != std::string::npos && line.find(':') > line.find(' ');
    if (header) {
      in_it = line.size() >= name.size() &&
              line.compare(line.size() - name.size(), name.size(), name) == 0;
    } else if (in_it && line.rfind("Rss:", 0) == 0) {
      kib = std::max(kib, 0L) + std::stol(line.substr(4));
    }
  }
  return kib;
}

bool tmpfs_in_small_pages() {
  std::ifstream mounts("/proc/mounts");
  bool mounted = false;
  for (std::string line; std::getline(mounts, line);) {
    if (line.find(" /dev/shm tmpfs ") == std::string::npos) continue;
    mounted = true;
    if (line.find("huge=") != std::string::npos && line.find("huge=never") == std::string::npos)
      return false;
  }
  std::ifstream shmem("/sys/kernel/mm/transparent_hugepage/shmem_enabled");
  std::string modes;
  std::getline(shmem, modes);
  return mounted && (modes.empty() || modes.find("[never]") != std::string::npos ||
                     modes.find("[deny]") != std::string::npos);
}

// A listing of numbered lines, `bytes` long, on tmpfs, read ahead by the
// helper with the pauses given; null where /dev/shm is not in small pages
// (a file cached in 2 MiB pages would count what stays at that grain).
struct PagedListing {
  std::string bytes;
  std::unique_ptr<test::ScratchDir> dir;
  ReaderHandle reader;
};
PagedListing paged_listing(std::size_t bytes) {
  PagedListing p;
  for (const std::string& l : numbered_lines(bytes))
    p.bytes += l;
  if (!tmpfs_in_small_pages()) return p;
  p.dir = std::make_unique<test::ScratchDir>("/dev/shm");
  p.dir->write_file("listing", p.bytes);
  p.reader = make_listing_reader();
  ReadOptions options;
  options.read_ahead = true;
  platform::OpenError error;
  if (!open_listing(*p.reader, p.dir->directory(), "listing", options, error)) p.reader.reset();
  return p;
}

// Behind the run 3 MiB at most, the ring, and the blocks in hand.
constexpr long kMostResidentKib = (3 << 10) + (1 << 10) + 512;

// Reads on to the end, looking at the listing's resident pages each MiB
// (after `before_look` at each look, if given): the most it saw, and the
// bytes read in `bytes`.
long most_resident_reading_on(PagedListing& p, std::size_t& bytes,
                              const std::function<void(std::size_t)>& before_look = {}) {
  long most = 0;
  std::size_t next_look = 0;
  LineView view;
  while (read_view(*p.reader, view)) {
    bytes += view.text.size();
    if (bytes < next_look) continue;
    next_look = bytes + (std::size_t{1} << 20);
    if (before_look) before_look(bytes);
    const long kib = resident_kib_of_mapping(p.dir->path() / "listing");
    if (kib < 0) return -1;  // no mapping of the listing
    most = std::max(most, kib);
  }
  return most;
}

// The pages the run has read leave its memory as it reads on, even where
// the helper that began to release them is held off every processor before
// it has (at idle priority on a busy machine): the run then releases them
// itself. Behind it stay 3 MiB at most, and ahead the helper's ring.
TEST(MappedListing, ReadPagesLeaveTheRunsMemoryWhileTheHelperIsHeld) {
  const test::HelperPauses pauses(0, 2'000'000);
  PagedListing p = paged_listing(std::size_t{24} << 20);
  if (!p.reader) GTEST_SKIP() << "no /dev/shm in small pages";
  std::size_t bytes = 0;
  const long most = most_resident_reading_on(p, bytes);
  EXPECT_EQ(bytes, p.bytes.size());
  EXPECT_GE(most, 0) << "no mapping of the listing";
  EXPECT_LE(most, kMostResidentKib);
}

// A rewind while a helper's fill begun before it is under way (the helper
// paused in it): that fill's release of the pages behind the run, reckoned
// from where the run was before the rewind, must not count for the next
// pass, or that pass would keep every page below the old place.
TEST(MappedListing, ARewindDuringAFillLeavesTheNextPassItsReleases) {
  const test::HelperPauses pauses(300'000, 0);  // each fill waits this long before it reads
  PagedListing p = paged_listing(std::size_t{32} << 20);
  if (!p.reader) GTEST_SKIP() << "no /dev/shm in small pages";
  LineView view;
  std::size_t bytes = 0;
  while (bytes < (std::size_t{20} << 20) && read_view(*p.reader, view))
    bytes += view.text.size();
  // The helper claims its next block now, the run 20 MiB on, and waits in
  // that fill past the rewind.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  rewind_listing(*p.reader);
  bytes = 0;
  const auto began = std::chrono::steady_clock::now();
  // The second pass waits at its first look for the paused fill to end.
  const long most = most_resident_reading_on(p, bytes, [&](std::size_t at) {
    if (at < (std::size_t{1} << 20))
      std::this_thread::sleep_until(began + std::chrono::milliseconds(500));
  });
  EXPECT_EQ(bytes, p.bytes.size());
  EXPECT_GE(most, 0) << "no mapping of the listing";
  EXPECT_LE(most, kMostResidentKib);
}
#endif

#if !defined(_WIN32)
// Once a listing's addresses are given back to the system, another mapping
// may be made there at once: a bus error there must be that mapping's, not
// taken for the listing's and answered with a page of zeros. So the guard
// lets go of them before they are given back.
bool guarded_when_unmapped = true;
void look_at_guard(const void* bytes) {
  guarded_when_unmapped = platform::guards_address(bytes);
}

TEST(MappedListing, TheGuardLetsGoBeforeTheAddressesAreGivenBack) {
  test::ScratchDir dir;
  dir.write_file("listing", std::string(1 << 16, 'x'));
  platform::File file;
  std::uint64_t size = 0;
  platform::OpenError error;
  ASSERT_TRUE(platform::open_listing_file(dir.directory(), "listing", file, size, error));
  platform::Mapping mapping;
  if (!platform::map_file(file, size, mapping)) GTEST_SKIP() << "no file is mapped here";
  EXPECT_TRUE(platform::guards_address(mapping.bytes));
  platform::set_unmap_hook(look_at_guard);
  platform::unmap_file(mapping);
  platform::set_unmap_hook(nullptr);
  platform::close_file(file);
  EXPECT_FALSE(guarded_when_unmapped);
}
#endif

// A bus error that is no mapped listing's still ends the process.
TEST(MappedListingDeathTest, ABusErrorElsewhereStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::ScratchDir dir;
  dir.write_file("listing", std::string(8192, 'x') + "\n");
  // A mapping of the listing makes the handler the process's.
  ReaderHandle reader = make_listing_reader();
  platform::OpenError error;
  ASSERT_TRUE(open_listing(*reader, dir.directory(), "listing", ReadOptions{}, error));
  const std::string other = (dir.path() / "other").string();
  EXPECT_EXIT(
      {
        const int fd = ::open(other.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (::ftruncate(fd, 8192) != 0) std::_Exit(3);
        auto* bytes =
            static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(fd, 0) != 0) std::_Exit(4);
        // The read below ends this process before its scratch directory's
        // destructor can run, so the directory goes first (what is mapped
        // stays readable).
        std::error_code ignored;
        std::filesystem::remove_all(dir.path(), ignored);
        std::_Exit(bytes[4096]);
      },
      // Killed by the signal, or ended by a sanitizer's handler, the one
      // that was there before; never the zeros a mapped listing reads.
      [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

}  // namespace
}  // namespace corvel

#endif
