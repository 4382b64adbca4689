#pragma once
// Drives whole corvel runs in-process: a listing fixture and the answers on
// standard input go in, the console output, the exit status and every file
// the run wrote come out.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <vector>

#include "bytes/kernel.hpp"
#include "platform/files.hpp"
#include "reader/listing_reader.hpp"
#include "state/extraction_state.hpp"

namespace corvel::test {

// The system the tests run on, for the few tests that must know it.
#if defined(_WIN32)
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// A scratch directory, removed with everything in it at destruction.
class ScratchDir {
 public:
  ScratchDir();
  explicit ScratchDir(const std::filesystem::path& parent);  // made in `parent`
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as a run's directory.
  platform::Directory directory() const { return directory_; }
  void write_file(const std::string& name, std::string_view bytes) const;
  // A file whose name (a path in the directory, its folders made too) is
  // given in UTF-8, whatever the system's code page.
  void write_file_named_in_utf8(const std::string& name, std::string_view bytes) const;
  void make_dir(const std::string& name) const;
  void make_link(const std::string& name, const std::string& target) const;
  // Every regular file but the ones named in `except`, by name.
  std::map<std::string, std::string> files(const std::string& except) const;
  // The name of everything in the directory: files, folders, links.
  std::set<std::string> entries() const;

 private:
  std::filesystem::path path_;
  std::string path_text_;
  platform::Directory directory_{};
};

struct RunResult {
  std::shared_ptr<const ExtractionState> state;  // the run's, as it left it
  std::string console;
  int status = -1;
  std::map<std::string, std::string> files;  // the time history files written
  std::set<std::string> entries;             // all the directory holds after the run
};

inline constexpr const char* kListingName = "listing.lis";

// How the run reads the listing; every way must give the same run.
struct ReadWays {
  bool share_reads = true;
  std::size_t block_size = 0;                         // 0: the usual size
  std::uint64_t fails_from = platform::File::kNever;  // reads of the listing fail from here
  bool fails_once = false;                            // the first such read only
  const Kernel* kernel = nullptr;                     // null: the processor's best
  bool read_ahead = true;                             // a helper reads the next blocks
  std::uint32_t helper_pause_us = 0;                  // and pauses at each (HelperPauses)
  bool mapped = true;                                 // the listing is mapped, not read
};

// While one lives, the read-ahead helper pauses `fill_us` as it begins
// each block, and `release_us` between claiming a release of pages and
// making it (blocks/block_source.hpp: set_helper_hooks): so that the run
// finds it filling the block the run needs, or holding a release, as on a
// busy machine.
class HelperPauses {
 public:
  HelperPauses(std::uint32_t fill_us, std::uint32_t release_us);
  ~HelperPauses();
  HelperPauses(const HelperPauses&) = delete;
  HelperPauses& operator=(const HelperPauses&) = delete;
};

// While one lives, reads of a listing fail from `from` on, once or always
// (platform::set_read_fault).
class ReadFault {
 public:
  ReadFault(std::uint64_t from, bool once);
  ~ReadFault();
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;
};

// Calls `run` once for every way a run can read: each available kernel
// (or, for long listings, the usual one alone), each of `block_sizes`, one
// shared read and two, with and without the read-ahead helper (and, with
// the usual kernel and the listing mapped, a helper so slow that the run
// finds it filling each block it needs), mapped and (with the usual
// kernel) read, with `how`
// naming it; stops at the first way after which the test has a fatal
// failure.
using ReadWay = std::function<void(ReadWays ways, const std::string& how)>;
void for_every_way(const std::vector<std::size_t>& block_sizes, bool every_kernel,
                   const ReadWay& run);
inline void for_every_way(const std::vector<std::size_t>& block_sizes, const ReadWay& run) {
  for_every_way(block_sizes, true, run);
}

// Writes `listing` as listing.lis, runs with `answers` on standard input and
// collects what the run wrote. `prepare` may shape the directory first.
RunResult run_listing(std::string_view listing, std::string_view answers = "listing.lis 1 0\n",
                      const std::function<void(ScratchDir&)>& prepare = {}, ReadWays ways = {});

// Runs with `answers` on standard input in `directory`; returns the console
// and status (files are the caller's to collect).
RunResult run_in(platform::Directory directory, std::string_view answers, ReadWays ways = {},
                 std::string_view unused_arguments = {});

// Opens `bytes` as the process's reader, for tests of the reader alone. The
// file lives until the next call.
ListingReader& open_fixture(std::string_view bytes, const ReadOptions& options = {});

// The console text of a run up to and including the listing's open.
std::string expected_opening(std::string_view name = kListingName);
// What follows the open up to the node scan's output.
inline constexpr std::string_view kAxisQuestion = "\n Select excitation axis \n  1=X  2=Y  3=Z \n";
inline constexpr std::string_view kReferenceQuestion = "\n What is the reference node? \n";

std::string read_file(const std::filesystem::path& path);

}  // namespace corvel::test
