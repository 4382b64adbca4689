/*
 * Runs the extraction in-process against scratch directories and temporary console files, and sets
 * the process-wide read fault and read-ahead helper hooks for the length of each run. run_listing
 * writes the listing into a fresh ScratchDir, lets the caller shape it, calls run_in, then gathers
 * the files and entries left behind. run_in feeds the answers through one temporary file and
 * captures the console through another. ReadFault and HelperPauses are alive only around the
 * extraction call. for_every_way calls back once per read configuration, and open_fixture keeps
 * one static reader whose fixture each call replaces.
 */
#include "harness.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "blocks/block_source.hpp"
#include "run/run_sequence.hpp"

namespace corvel::test {

namespace fs = std::filesystem;

namespace {

fs::path unique_directory(const fs::path& parent, const char* prefix) {
  // Each thread gets its own engine, seeded once, so random() needs no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};  // runs on several threads
  // create_directory returns false when the name already exists, so a clash just draws another
  // name; after 100 clashes the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = parent / (prefix + std::to_string(random()));
    if (fs::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no scratch directory");
}

// A file the console streams of a run are kept in: the answers read and the
// text written, read back after the run. Each run has its own, so that runs
// on several threads do not meet.
fs::path console_file(const char* what) {
  // One directory holds every run's console files; it is made at the first call and removed with
  // its contents at program exit.
  static const ScratchDir console;
  static std::atomic<unsigned> runs{0};
  // The counter is shared by both kinds of file, so "answers" and "console" from one run_in get
  // different numbers, e.g. answers0 and console1.
  return console.path() / (what + std::to_string(runs++));
}

}  // namespace

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path()) {}

ScratchDir::ScratchDir(const fs::path& parent)
    : path_(unique_directory(parent, "corvel-test-")), path_text_(path_.string()) {
  // The handle is opened once here and handed to runs through directory().
  if (!platform::open_directory(path_text_.c_str(), directory_)) {
    throw std::runtime_error("cannot open " + path_text_);
  }
}

ScratchDir::~ScratchDir() {
  platform::close_directory(directory_);
  std::error_code ignored;
  // A test may have made it read-only.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void ScratchDir::write_file(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::write_file_named_in_utf8(const std::string& name, std::string_view bytes) const {
  // Building the path from a u8string makes the bytes count as UTF-8 whatever the narrow encoding
  // is; the parent folders are made first, so "a/b.dat" works.
  const fs::path path = path_ / fs::path(std::u8string(name.begin(), name.end()));
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::make_dir(const std::string& name) const {
  fs::create_directory(path_ / name);
}

void ScratchDir::make_link(const std::string& name, const std::string& target) const {
  fs::create_symlink(target, path_ / name);
}

std::map<std::string, std::string> ScratchDir::files(const std::string& except) const {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    // is_regular_file follows links, so the is_symlink test is what leaves out a link to a regular
    // file.
    if (name == except || !entry.is_regular_file() || entry.is_symlink()) continue;
    found[name] = read_file(entry.path());
  }
  return found;
}

std::set<std::string> ScratchDir::entries() const {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_))
    names.insert(entry.path().filename().string());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

RunResult run_listing(std::string_view listing, std::string_view answers,
                      const std::function<void(ScratchDir&)>& prepare, ReadWays ways) {
  ScratchDir dir;
  dir.write_file(kListingName, listing);
  if (prepare) prepare(dir);
  RunResult result = run_in(dir.directory(), answers, ways);
  // Leaving out the listing makes files hold only what the run wrote.
  result.files = dir.files(kListingName);
  result.entries = dir.entries();
  return result;
}

RunResult run_in(platform::Directory directory, std::string_view answers, ReadWays ways,
                 std::string_view unused_arguments) {
  const fs::path in_path = console_file("answers");
  const fs::path out_path = console_file("console");
  std::FILE* in = std::fopen(in_path.string().c_str(), "w+b");
  std::FILE* out = std::fopen(out_path.string().c_str(), "w+b");
  if (in == nullptr || out == nullptr) throw std::runtime_error("no console files");
  std::fwrite(answers.data(), 1, answers.size(), in);
  // The run must read the answers from their first byte; "w+b" allows the write and the later read
  // on one stream.
  std::rewind(in);

  ReadOptions reading;
  reading.block_size = ways.block_size;
  // A fault that comes back to life is met by the run alone, so that which
  // read meets it does not hang on the helper's pace.
  reading.read_ahead = ways.read_ahead && !ways.fails_once;
  reading.mapped = ways.mapped;
  reading.kernel = ways.kernel;
  // Both guards last until run_in returns; their destructors set the fault back to kNever and
  // clear the helper hooks.
  const ReadFault fault(ways.fails_from, ways.fails_once);
  // Only the fill pause is used here; the release pause is 0, so that hook stays unset.
  const HelperPauses pauses(ways.helper_pause_us, 0);
  RunIo io{in, out, directory, ways.share_reads, reading, unused_arguments};
  RunResult result;
  // StateDeleter frees the state once the last RunResult copy holding it lets go.
  std::shared_ptr<ExtractionState> state(make_extraction_state().release(), StateDeleter{});
  if (state == nullptr) throw std::runtime_error("no memory for a state");
  result.status = run_extraction(*state, io);
  result.state = state;
  std::fclose(in);

  // The console is read back only after the run, in 4096-byte chunks until fread returns 0.
  std::rewind(out);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
    result.console.append(chunk, n);
  std::fclose(out);
  std::error_code ignored;
  fs::remove(in_path, ignored);
  fs::remove(out_path, ignored);
  return result;
}

namespace {

// Atomic because the helper thread reads them through the hooks while a constructor may set them.
std::atomic<std::uint32_t> fill_pause_us{0};
std::atomic<std::uint32_t> release_pause_us{0};

void pause_fill() {
  std::this_thread::sleep_for(std::chrono::microseconds(fill_pause_us.load()));
}
void pause_release() {
  std::this_thread::sleep_for(std::chrono::microseconds(release_pause_us.load()));
}

}  // namespace

HelperPauses::HelperPauses(std::uint32_t fill_us, std::uint32_t release_us) {
  fill_pause_us = fill_us;
  release_pause_us = release_us;
  HelperHooks hooks;
  // A zero pause leaves its hook empty, so the helper does not sleep for nothing.
  if (fill_us > 0) hooks.fill_begins = pause_fill;
  if (release_us > 0) hooks.release_claimed = pause_release;
  set_helper_hooks(hooks);
}

HelperPauses::~HelperPauses() {
  // Clears every hook; it does not restore hooks set by an earlier guard.
  set_helper_hooks({});
}

ReadFault::ReadFault(std::uint64_t from, bool once) {
  platform::set_read_fault(from, once);
}

ReadFault::~ReadFault() {
  platform::set_read_fault(platform::File::kNever, false);
}

namespace {

// kNone turns read-ahead off; kUsual reads ahead without pausing; kSlow reads ahead and pauses
// kSlowHelperPause at each block.
enum class Helper { kNone, kUsual, kSlow };

// Long beside a run's read of a test's small block, short enough for
// listings of a few hundred blocks.
constexpr std::uint32_t kSlowHelperPause = 50;

}  // namespace

void for_every_way(const std::vector<std::size_t>& block_sizes, bool every_kernel,
                   const ReadWay& run) {
  for (const KernelId id : kAllKernels) {
    // Kernels are compared by address; with every_kernel false only the best one is tried.
    if (!kernel_available(id) || (!every_kernel && &kernel(id) != &best_kernel())) continue;
    for (const std::size_t size : block_sizes) {
      for (const bool share : {true, false}) {
        for (const Helper helper : {Helper::kNone, Helper::kUsual, Helper::kSlow}) {
          // Mapping is the blocks' matter, not the kernels': the usual
          // kernel reads both ways, the others mapped. So is the helper's
          // pace: the slow helper reads with the usual kernel, mapped (a
          // block read while the helper fills one is read as any other).
          for (const bool mapped : {true, false}) {
            const bool usual = &kernel(id) == &best_kernel();
            // A kernel other than the best gets 2 calls per size and share setting (mapped, no
            // helper and usual helper); the best gets 5, since both ways of reading are tried with
            // the first two helpers and kSlow adds one mapped call. With one size and the best
            // kernel alone that is 10 calls.
            if (!usual && !mapped) continue;
            if (helper == Helper::kSlow && !(usual && mapped)) continue;
            ReadWays ways;
            ways.share_reads = share;
            ways.block_size = size;
            ways.kernel = &kernel(id);
            ways.read_ahead = helper != Helper::kNone;
            ways.helper_pause_us = helper == Helper::kSlow ? kSlowHelperPause : 0;
            ways.mapped = mapped;
            run(ways, std::string(kernel(id).name) + ", blocks of " + std::to_string(size) +
                          (share ? ", one read" : ", two reads") +
                          (helper == Helper::kNone   ? ", no helper"
                           : helper == Helper::kSlow ? ", read ahead slowly"
                                                     : ", read ahead") +
                          (mapped ? ", mapped" : ", read"));
            // Stops after the first way that ends in a fatal failure, such as a failed ASSERT in
            // run.
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

ListingReader& open_fixture(std::string_view bytes, const ReadOptions& options) {
  static std::unique_ptr<ScratchDir> dir;
  // Both statics outlive the call, so the returned reference stays valid until the next call.
  static ReaderHandle reader = make_listing_reader();
  // Closed before the old ScratchDir is destroyed on the next line, so its file is no longer open
  // when its directory is removed.
  close_listing(*reader);
  dir = std::make_unique<ScratchDir>();
  dir->write_file("fixture", bytes);
  ListingReader& in = *reader;
  platform::OpenError error;
  if (!open_listing(in, dir->directory(), "fixture", options, error)) {
    throw std::runtime_error("cannot open fixture");
  }
  return in;
}

std::string expected_opening(std::string_view name) {
  return std::string(
             "\n\n corvel  ver 1.1    08/20/2004"
             "\n\n by the corvel developers \n contact: see README.md \n"
             "\n\n Enter input filename \n File: ") +
         std::string(name) + " opened. \n";
}

}  // namespace corvel::test
