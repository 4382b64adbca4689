// Whole runs read every way the product can read (each kernel, block sizes
// that put block ends everywhere, one shared read or two) against the plain
// model of the run: the same console,
// time table, element list, stress table and token slots.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes/kernel.hpp"
#include "harness.hpp"
#include "random_listing.hpp"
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
  const ExtractionState& s = process_state();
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
  (void)listing;
}

void run_every_way(const std::string& listing, const std::vector<std::size_t>& block_sizes,
                   const std::string& name) {
  const ModelRun model = model_run(listing);
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    use_kernel(id);
    for (std::size_t size : block_sizes) {
      for (const bool share : {true, false}) {
        const std::string how = name + ", " + kernel(id).name + ", blocks of " +
                                std::to_string(size) + (share ? ", one read" : ", two reads");
        const RunResult r = run_listing(listing, "listing.lis 1 0\n", {}, ReadWays{share, size});
        expect_as_modelled(listing, model, r, how);
        if (::testing::Test::HasFatalFailure()) {
          use_best_kernel();
          return;
        }
      }
    }
  }
  use_best_kernel();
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

}  // namespace
}  // namespace corvel::test
