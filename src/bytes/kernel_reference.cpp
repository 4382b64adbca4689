// The reference kernel: each byte by itself, straight from the definitions
// of byte_classes.hpp. The other kernels are tested against it.

#include "bytes/kernels.hpp"

namespace corvel::kernels {

namespace {

ByteClasses reference_step(const char* p) {
  ByteClasses b{};
  for (std::size_t i = 0; i < kStepBytes; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == kLineFeed) b.line_feed |= bit;
    if (p[i] == kNul) b.nul |= bit;
    if (is_blank(p[i])) b.blank |= bit;
    if (is_rare_capital(p[i])) b.rare |= bit;
    if (starts_exponent_sign(p[i], p[i + 1])) b.numeric |= bit;
  }
  return b;
}

std::uint64_t reference_blank_step(const char* p) {
  std::uint64_t blank = 0;
  for (std::size_t i = 0; i < kStepBytes; ++i) {
    if (is_blank(p[i])) blank |= std::uint64_t{1} << i;
  }
  return blank;
}

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(reference, , reference_step, reference_blank_step)

}  // namespace corvel::kernels
