#ifndef VARDOLIN_PLATFORM_CHECKED_H_
#define VARDOLIN_PLATFORM_CHECKED_H_

// Arithmetic on record fields. Stored values are int16 or int32; a result
// that does not fit, or a division by zero, is a fatal error, never a silent
// wrap and never undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/error.h"

namespace vardolin {

[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowDivisionByZero();

// Narrows a wide value to T, failing on overflow.
template <typename T>
T CheckedCast(int64_t v) {
  static_assert(std::is_integral_v<T>);
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
    ThrowOverflow();
  return static_cast<T>(v);
}

template <typename T>
T CheckedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) ThrowOverflow();
  return r;
}

template <typename T>
T CheckedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) ThrowOverflow();
  return r;
}

template <typename T>
T CheckedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) ThrowOverflow();
  return r;
}

// Integer division truncating toward zero (the integer-divide operator).
template <typename T>
T CheckedDiv(T a, T b) {
  if (b == 0) ThrowDivisionByZero();
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) ThrowOverflow();
  }
  return static_cast<T>(a / b);
}

// Greatest integer not above a / b (the quotient rounded down).
template <typename T>
T FloorDiv(T a, T b) {
  T q = CheckedDiv(a, b);
  if ((a % b != 0) && ((a < 0) != (b < 0))) q = CheckedSub<T>(q, 1);
  return q;
}

// Rounds a real value to the nearest integer of type T, halves to even, as
// the stored-integer conversion does; NaN or out of range is an overflow.
template <typename T>
T RoundToInt(double v) {
  if (!std::isfinite(v)) ThrowOverflow();
  double r = std::nearbyint(v);  // default rounding mode: halves to even
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    ThrowOverflow();
  return static_cast<T>(r);
}

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_CHECKED_H_
