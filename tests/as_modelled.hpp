#pragma once
// A whole run's result against the plain model of the run
// (reference_model.hpp): the console, the time table, the element list,
// the stress table and the token slots, and a failed status where the
// model's listing fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.hpp"
#include "reference_model.hpp"

namespace corvel::test {

inline std::string float_bits(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return std::to_string(bits);
}

inline void expect_as_modelled(const std::string& listing, const ModelRun& model,
                               const RunResult& r, const std::string& how) {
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

}  // namespace corvel::test
