#pragma once
// The tokens the passes take their values from, and a stress token's value.

#include "text/conversions.hpp"
#include "text/line.hpp"
#include "text/printed_number.hpp"

namespace corvel {

inline constexpr int kIdToken = 1;      // a row's element id
inline constexpr int kTimeToken = 7;    // a time step line's time
inline constexpr int kStressToken = 8;  // the stress of a row pair's first line

// A stress token's value, stored in single precision; the printed shape
// without a call.
inline float stress_value(std::string_view token) {
  double printed = 0.0;
  return to_single(read_printed_number(token, printed) ? printed : to_real(token));
}
inline float stress_value(const Token& token) {
  return stress_value(text_of(token));
}

}  // namespace corvel
