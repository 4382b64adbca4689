// The reference kernel: each byte by itself, straight from the definitions
// of byte_classes.hpp, not from the primitives the other kernels share. The
// other kernels are tested against it.

#include "bytes/kernel_algorithm.hpp"

namespace corvel::kernels {

bool classify_reference(const char* p, std::size_t n, ByteClasses* out) {
  bool nul = false;
  for (std::size_t i = 0; i < class_steps(n); ++i) {
    ByteClasses b{};
    for (std::size_t j = 0; j < kStepBytes; ++j) {
      const char* at = p + kStepBytes * i + j;
      const std::uint64_t bit = std::uint64_t{1} << j;
      if (*at == kLineFeed) b.line_feed |= bit;
      if (*at == kNul) b.nul |= bit;
      if (is_marker_capital(*at)) b.marker |= bit;
      if (starts_exponent_sign(at[0], at[1])) b.exponent |= bit;
      nul |= *at == kNul && kStepBytes * i + j < n;
    }
    out[i] = b;
  }
  return nul;
}

void blanks_reference(const char* p, std::size_t n, TextBlanks& out) {
  for (std::size_t i = 0; i < class_steps(n); ++i) {
    out.word[i] = 0;
    for (std::size_t j = 0; j < kStepBytes; ++j) {
      if (is_blank(p[kStepBytes * i + j])) out.word[i] |= std::uint64_t{1} << j;
    }
  }
}

}  // namespace corvel::kernels
