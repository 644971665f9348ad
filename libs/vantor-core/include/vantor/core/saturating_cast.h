#pragma once
// Floating-point to integer conversion for numbers read from files.
//
// A plain cast of a float that does not fit the integer type is undefined behaviour; numbers
// from a damaged file must never reach one. `saturating_cast` truncates toward zero like a
// cast, and gives 0 for NaN and the type's minimum or maximum for values beyond its range (so
// negative values give 0 for unsigned types).

#include <concepts>
#include <limits>
#include <type_traits>

namespace vantor {

// `value` truncated toward zero into T; NaN gives 0, values beyond T's range give its minimum or
// maximum.
template <std::integral T, std::floating_point F>
constexpr T saturating_cast(F value) noexcept {
  if (value != value) return 0;  // NaN
  // 2^digits is exactly representable in F and lies just above T's maximum.
  constexpr F LIMIT = [] {
    F v = 1;
    for (int i = 0; i < std::numeric_limits<T>::digits; ++i) v *= 2;
    return v;
  }();
  if (value >= LIMIT) return std::numeric_limits<T>::max();
  if constexpr (std::is_signed_v<T>) {
    if (value <= -LIMIT) return std::numeric_limits<T>::min();  // -2^digits is the minimum
  } else {
    if (value <= F(-1)) return 0;
  }
  return static_cast<T>(value);
}

}  // namespace vantor
