// Whole runs read every way the product can read (each kernel, block sizes
// that put block ends everywhere, one shared read or two) against the plain
// model of the run: the same console,
// time table, element list, stress table and token slots.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include <algorithm>

#include "as_modelled.hpp"
#include "blocks/block.hpp"
#include "bytes/kernel.hpp"
#include "expected_console.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "random_listing.hpp"
#include "reference_model.hpp"

namespace corvel::test {
namespace {

void run_every_way(const std::string& listing, const std::vector<std::size_t>& block_sizes,
                   const std::string& name, std::uint64_t fails_from = platform::File::kNever,
                   bool every_kernel = true) {
  const ModelRun model = model_run(listing, fails_from);
  for_every_way(block_sizes, every_kernel, [&](ReadWays ways, const std::string& how) {
    ways.fails_from = fails_from;
    const RunResult r = run_listing(listing, "listing.lis 1 0\n", {}, ways);
    expect_as_modelled(listing, model, r, name + ", " + how);
  });
}

TEST(ReadingWays, WholeRunsAsThePlainModelRunsThem) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    RandomListing random(seed);
    run_every_way(random.listing(24 * 1024), {200, 777, 4096}, "seed " + std::to_string(seed));
  }
}

TEST(ReadingWays, WholeRunsOverManyFullBlocks) {
  RandomListing random(99);
  run_every_way(random.listing(5 * (std::size_t{1} << 17)), {0}, "five blocks");
}

// Layouts where the tables do not follow the steps one for one: steps
// without a table, steps printed again, tables of their own under one step.
// Each stress goes to the time it was printed under, every way of reading,
// as the plain model (which places pairs by their offsets) says.
struct StepOutput {
  std::string time;  // the time line's time; empty: no time line
  int tables = 1;    // the tables printed under it, each a value of 11 and 12
  bool with_maximum = true;
  bool without_12 = false;
  // The table's last line is 12's first, with no MAXIMUM: the next line
  // read, the next step's time line when it is numeric, is taken as its
  // second.
  bool cut_after_12 = false;
  bool page_heading = true;  // before the time line
};

std::string layout(const std::vector<StepOutput>& steps, bool initial_over_two_pages = false) {
  std::string listing = acceleration_table({1});
  if (initial_over_two_pages) {
    const std::string first_page = bar_stress_table({{"11", "0.1E+00"}}, false);
    listing += first_page + kPageHeading + bar_stress_table({{"12", "0.2E+00"}});
  } else {
    listing += bar_stress_table({{"11", "0.1E+00"}, {"12", "0.2E+00"}});
  }
  int printed = 0;
  for (const StepOutput& step : steps) {
    if (!step.time.empty()) {
      listing += (step.page_heading ? kPageHeading : "") + time_step_line(step.time);
    }
    for (int t = 0; t < step.tables; ++t) {
      ++printed;
      Rows rows = {{"11", std::to_string(printed) + ".1E+00"}};
      if (!step.without_12) rows.emplace_back("12", "-" + std::to_string(printed) + ".2E+00");
      std::string table = bar_stress_table(rows, step.with_maximum && !step.cut_after_12);
      if (step.cut_after_12) table.erase(table.rfind("           -1.0E+00"));
      listing += table;
    }
  }
  return listing;
}

std::vector<StepOutput> steps_of(const std::vector<std::string>& times) {
  std::vector<StepOutput> steps;
  for (const std::string& time : times)
    steps.push_back({time});
  return steps;
}

TEST(ReadingWays, EachStressUnderItsOwnTime) {
  const std::vector<std::string> ten = {"1.0", "2.0", "3.0", "4.0", "5.0",
                                        "6.0", "7.0", "8.0", "9.0", "10.0"};
  struct Case {
    const char* name;
    std::string listing;
  };
  std::vector<StepOutput> without_3 = steps_of(ten), without_4_5 = steps_of(ten),
                          restart = steps_of({"1.0", "2.0", "3.0", "4.0", "5.0", "6.0"}),
                          twice = steps_of({"1.0", "2.0", "3.0", "3.0", "4.0", "5.0"}),
                          subcase = steps_of({"1.0", "2.0", "3.0"}), two_tables = steps_of(ten),
                          one_over = steps_of({"1.0", "2.0"}), no_maximum = steps_of(ten),
                          last_without = steps_of(ten),
                          falls_back = steps_of({"1.0", "2.0", "3.0", "2.5", "4.0", "3.5", "5.0"}),
                          cut = steps_of({"1.0E+00", "2.0E+00", "3.0E+00", "4.0E+00"});
  without_3[2].tables = 0;
  without_4_5[3].tables = without_4_5[4].tables = 0;
  for (const char* t : {"4.0", "5.0", "6.0", "7.0", "8.0"})
    restart.push_back({t});
  for (const char* t : {"1.0", "2.0", "3.0", "4.0"})
    subcase.push_back({t});
  two_tables[1].tables = 2;
  one_over[1].tables = 0;
  one_over.push_back({"", 1});
  for (StepOutput& step : no_maximum)
    step.with_maximum = false;
  no_maximum[4].without_12 = no_maximum[7].without_12 = true;
  last_without.back().tables = 0;
  cut[1].cut_after_12 = true;
  cut[2].page_heading = false;
  const Case cases[] = {
      {"a step without a table", layout(without_3)},
      {"two steps in a row without one", layout(without_4_5)},
      {"a restart repeating steps", layout(restart)},
      {"a step printed twice", layout(twice)},
      {"a second subcase from its first time again", layout(subcase)},
      {"two tables in a step", layout(two_tables)},
      {"one value passed over", layout(one_over)},
      {"an initial state continued on a new page", layout(steps_of(ten), true)},
      {"tables without MAXIMUM and a row missing", layout(no_maximum)},
      {"the last step without a table", layout(last_without)},
      {"a time that falls back and rises again", layout(falls_back)},
      {"a numeric time line read as a row's second line", layout(cut)},
  };
  for (const Case& c : cases) {
    run_every_way(c.listing, {200, 4096}, c.name);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// What the model and the product agree on above, shown: a step without a
// table leaves its own row empty and says so, every later row holds its own
// step's stress, and a restart's repeated steps change nothing but a note.
TEST(ReadingWays, AStepWithoutATableAndARestartAsTheFilesShowThem) {
  std::vector<StepOutput> steps = steps_of({"1.0", "2.0", "3.0", "4.0"});
  steps[1].tables = 0;
  const RunResult gap = run_listing(layout(steps));
  EXPECT_EQ(gap.files.at("11_stressTH.dat"),
            row(" 1.0000e+000", " 1.1000e+000") + row(" 2.0000e+000", " 0.0000e+000") +
                row(" 3.0000e+000", " 2.1000e+000") + row(" 4.0000e+000", " 3.1000e+000"));
  EXPECT_NE(gap.console.find(" Note: 2 stress values were not found in the listing; the files "
                             "hold 0.0 for them, the first for element 11 at time 2.0000e+000. \n"),
            std::string::npos);
  EXPECT_EQ(gap.status, 0);

  steps = steps_of({"1.0", "2.0", "3.0", "2.0", "3.0", "4.0"});
  const std::string listing = layout(steps);
  const RunResult restart = run_listing(listing);
  EXPECT_EQ(restart.files.at("12_stressTH.dat"),
            row(" 1.0000e+000", "-1.2000e+000") + row(" 2.0000e+000", "-2.2000e+000") +
                row(" 3.0000e+000", "-3.2000e+000") + row(" 4.0000e+000", "-6.2000e+000"));
  // Both tables after the repeated 2.0 belong to step 3, which has its own.
  const std::size_t repeated = listing.find(time_step_line("2.0"), listing.find("3.0\n"));
  const long line =
      1 + static_cast<long>(std::count(
              listing.begin(), listing.begin() + static_cast<long>(listing.find("  11 ", repeated)),
              '\n'));
  const std::string last_file = " File: 12_stressTH.dat opened. \n";
  EXPECT_EQ(restart.console.substr(restart.console.rfind(last_file) + last_file.size()),
            " Note: 4 stress values were passed over, each under a time that already had one for "
            "its element; the first of them: element 11 at line " +
                std::to_string(line) + ". \n");
}

// A row pair whose first line ends with every count of bytes from 150 to
// 250 left in its block, and whose second line runs on past the block's
// end: where the second line's read takes the next block (fewer than 199
// bytes left), the first line must be kept, which only blocks read into the
// reader's own buffer (not mapped: every block on Windows) show when it is
// not.
TEST(ReadingWays, ARowPairsFirstLineAtEveryDistanceFromItsBlocksEnd) {
  constexpr std::size_t kBlock = 4096;
  std::string listing = acceleration_table({1}) + bar_stress_table({{"11", "0.0E+00"}});
  int step = 0;
  for (std::size_t left = 150; left <= 250; ++left) {
    ++step;
    const std::string value = std::to_string(step) + ".5E+00";
    const std::string before = time_step_line(std::to_string(step) + ".0") + "     SUBCASE 1\n" +
                               kBarStressHeaderLine + " H\n H\n H\n";
    // The second line runs past the block's end, longer than one read: the
    // bytes left after the first line hold no line feed.
    std::string pair = row_pair("11", value);
    const std::size_t first = pair.find('\n') + 1;
    pair.insert(pair.size() - 1, std::string(300, ' '));
    // A filler line, so that the pair's first line ends `left` bytes before
    // a block's end.
    std::size_t boundary = (listing.size() / kBlock + 1) * kBlock;
    while (boundary < listing.size() + 2 + before.size() + first + left)
      boundary += kBlock;
    const std::size_t filler = boundary - left - first - before.size() - listing.size();
    listing += std::string(filler - 1, 'x') + "\n" + before + pair + "  MAXIMUM\n";
  }
  for (const bool read_ahead : {false, true}) {
    ReadWays ways;
    ways.block_size = kBlock;
    ways.mapped = false;
    ways.read_ahead = read_ahead;
    for (const bool share : {true, false}) {
      ways.share_reads = share;
      const RunResult r = run_listing(listing, "listing.lis 1 0\n", {}, ways);
      expect_as_modelled(listing, model_run(listing), r, read_ahead ? "read ahead" : "no helper");
      EXPECT_EQ(r.state->stress_table[0][step - 1], static_cast<float>(step) + 0.5F);
    }
  }
}

// A read of the listing that fails, at offsets on and off the edges of every
// block size and of the lines the scans look for: the run reads up to the
// failure, counts the listing ended from there (also after a rewind),
// writes what it read and says where, exactly as the plain model does.
TEST(ReadingWays, AReadThatFailsEndsTheListingThereEveryWay) {
  RandomListing random(7);
  const std::string listing = random.listing(12 * 1024);
  const std::vector<std::size_t> sizes = {200, 777, 4096, 0};
  std::vector<std::uint64_t> offsets = {0, 1, 199, 200, 201, 777, 4096, 4097, listing.size() - 1};
  for (const std::string_view line : {"TIME STEP =", "S T R E S S E S", "A C C E L"}) {
    const std::size_t at = listing.find(line);
    if (at != std::string::npos) offsets.insert(offsets.end(), {at, at + 3});
  }
  for (const std::uint64_t at : offsets) {
    // Where a read fails is the blocks' matter, not the kernels': the kernels
    // are compared with the model on whole runs above.
    run_every_way(listing, sizes, "fails at " + std::to_string(at), at, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

#if !defined(_WIN32)
// A read that fails in the system's own read (EIO, as a disk or a dropped
// share gives it) below the reader's every seam: the listing ends there and
// the run says so, as the plain model of a read failing at that byte does;
// never taken for the end of the file.
std::uint64_t eio_from = 0;
long read_failing_from(std::intptr_t handle, char* into, std::size_t n, std::uint64_t offset) {
  if (offset >= eio_from) {
    errno = EIO;
    return -1;
  }
  const std::size_t before =
      static_cast<std::size_t>(std::min<std::uint64_t>(n, eio_from - offset));
  return static_cast<long>(
      ::pread(static_cast<int>(handle), into, before, static_cast<off_t>(offset)));
}

TEST(ReadingWays, TheSystemsReadFailingIsNoEndOfTheListing) {
  RandomListing random(7);
  const std::string listing = random.listing(12 * 1024);
  for (const std::uint64_t at : {std::uint64_t{777}, std::uint64_t{4096}, listing.size() / 2}) {
    eio_from = at;
    const ModelRun model = model_run(listing, at);
    platform::set_system_read_hook(read_failing_from);
    for (const bool read_ahead : {false, true}) {
      ReadWays ways;
      ways.block_size = 200;
      ways.mapped = false;
      ways.read_ahead = read_ahead;
      const RunResult r = run_listing(listing, "listing.lis 1 0\n", {}, ways);
      expect_as_modelled(listing, model, r, "EIO at " + std::to_string(at));
      EXPECT_EQ(r.status, 1) << at;
    }
    platform::set_system_read_hook(nullptr);
  }
}
#endif

TEST(ReadingWays, TheFailedLineIsNamedAndTheRunFails) {
  // Step 3's table is cut at its second row: the read of byte `at` fails.
  std::string listing =
      acceleration_table({1}) + bar_stress_table({{"11", "1.0E+00"}, {"12", "1.0E+00"}});
  for (int step = 1; step <= 3; ++step) {
    listing += time_step_line(std::to_string(step) + ".0E+00") +
               bar_stress_table({{"11", std::to_string(step) + ".1E+00"},
                                 {"12", std::to_string(step) + ".2E+00"}});
  }
  const std::size_t at = listing.rfind("  12 ") + 2;
  const long line = 1 + static_cast<long>(std::count(
                            listing.begin(), listing.begin() + static_cast<long>(at), '\n'));
  const RunResult r = run_listing(listing, "listing.lis 1 0\n", {}, ReadWays{true, 0, at});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files.at("11_stressTH.dat"), row(" 1.0000e+000", " 1.1000e+000") +
                                               row(" 2.0000e+000", " 2.1000e+000") +
                                               row(" 3.0000e+000", " 3.1000e+000"));
  const std::string tail = r.console.substr(r.console.find(" File: 12_stressTH.dat opened. \n"));
  EXPECT_EQ(tail,
            " File: 12_stressTH.dat opened. \n"
            " Note: reading the listing failed at line " +
                std::to_string(line) +
                "; anything after it is not in the histories. \n"
                " Note: 1 stress value was not found in the listing; the files hold 0.0 for it, "
                "for element 12 at time 3.0000e+000. \n");
}

TEST(ReadingWays, AfterAFailedReadNoPassReadsPastIt) {
  // A share that drops once, past the first block, while the passes over
  // time read: read apart, the time step pass meets the failure and the
  // sample pass, after the rewind, must end where it did, though a read
  // there would now succeed; read together, both end there at once.
  std::string listing = acceleration_table({1}) + bar_stress_table({{"11", "0.0E+00"}});
  int step = 1;
  for (; listing.size() < 2 * kBlockSize; ++step) {
    listing += time_step_line(std::to_string(step) + ".0E-03") +
               bar_stress_table({{"11", std::to_string(step) + ".5E+00"}});
  }
  // The failure right after a row pair's second line "  E+": a pass that
  // read one byte less would drop the pair.
  listing += time_step_line(std::to_string(step) + ".0E-03") + "     SUBCASE 1\n" +
             kBarStressHeaderLine + " H\n H\n H\n  11 a a a a a a 7.5E+00 a\n  E+";
  const std::uint64_t at = listing.size();
  for (listing += "\n"; listing.size() < 3 * kBlockSize; ++step) {
    listing += time_step_line(std::to_string(step) + ".0E-03") +
               bar_stress_table({{"11", std::to_string(step) + ".5E+00"}});
  }
  const RunResult together =
      run_listing(listing, "listing.lis 1 0\n", {}, ReadWays{true, 0, at, true});
  const RunResult apart =
      run_listing(listing, "listing.lis 1 0\n", {}, ReadWays{false, 0, at, true});
  EXPECT_EQ(apart.console, together.console);
  EXPECT_EQ(apart.files, together.files);
  EXPECT_EQ(apart.status, 1);
  const ModelRun model = model_run(listing, at);
  EXPECT_EQ(together.console.substr(together.console.size() - model.notes.size()), model.notes);
}

}  // namespace
}  // namespace corvel::test
