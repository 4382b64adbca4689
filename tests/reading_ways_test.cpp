// Whole runs read every way the product can read (each kernel, block sizes
// that put block ends everywhere, one shared read or two) against the plain
// model of the run: the same console,
// time table, element list, stress table and token slots.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <algorithm>

#include "bytes/kernel.hpp"
#include "expected_console.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "random_listing.hpp"
#include "reader/block.hpp"
#include "reference_model.hpp"

namespace corvel::test {
namespace {

std::string float_bits(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return std::to_string(bits);
}

void expect_as_modelled(const std::string& listing, const ModelRun& model, const RunResult& r,
                        const std::string& how) {
  const ExtractionState& s = *r.state;
  std::string files;
  for (std::int32_t id : model.elements)
    files += " File: " + std::to_string(id) + "_stressTH.dat opened. \n";
  ASSERT_EQ(r.console, expected_opening() + model.console + files + model.notes) << how;
  ASSERT_EQ(std::vector<double>(s.time_table + 1, s.time_table + 1 + s.time_count), model.times)
      << how;
  ASSERT_EQ(std::vector<std::int32_t>(s.element_list, s.element_list + s.element_count),
            model.elements)
      << how;
  for (std::size_t e = 0; e < model.elements.size(); ++e) {
    const std::vector<float>& want = model.stresses[e];
    const std::size_t columns = std::max(want.size(), model.times.size());
    for (std::size_t k = 0; k < columns; ++k) {
      const float expected = k < want.size() ? want[k] : 0.0F;
      ASSERT_EQ(float_bits(s.stress_table[e][k]), float_bits(expected))
          << how << ": element " << e << ", column " << k;
    }
  }
  for (int n = 1; n <= kTokenSlots; ++n) {
    ASSERT_EQ(text_of(s.token_slots.slot[n]), model.slots[static_cast<std::size_t>(n - 1)])
        << how << ": slot " << n;
  }
  // A failed read fails the run, whatever else went well.
  if (model.notes.find(" Note: reading the listing failed") != std::string::npos) {
    ASSERT_EQ(r.status, 1) << how;
  }
  (void)listing;
}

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
