// Checked arithmetic on integers, signed or unsigned: an overflow is a fatal stop, never a wrap.
// The `_at` forms name the caller's location; `checked_add` and `checked_sub` are the shared
// routines on unsigned 64-bit values whose stops name their own line, whoever calls them.
#pragma once

#include <concepts>
#include <cstdint>

#include "fatal.h"

namespace rt {

inline constexpr const char* add_overflow = "attempt to add with overflow";
inline constexpr const char* sub_overflow = "attempt to subtract with overflow";
inline constexpr const char* mul_overflow = "attempt to multiply with overflow";

/// `a + b`, or a stop naming `where`.
template <std::integral T>
[[nodiscard]] T add_at(T a, T b, Location where = Location::here()) {
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) panic(where, add_overflow);
  return sum;
}

/// `a - b`, or a stop naming `where`; for unsigned `T` a result below zero overflows.
template <std::integral T>
[[nodiscard]] T sub_at(T a, T b, Location where = Location::here()) {
  T difference;
  if (__builtin_sub_overflow(a, b, &difference)) panic(where, sub_overflow);
  return difference;
}

/// `a * b`, or a stop naming `where`.
template <std::integral T>
[[nodiscard]] T mul_at(T a, T b, Location where = Location::here()) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) panic(where, mul_overflow);
  return product;
}

/// The shared checked addition: `a + b`, or a stop naming this routine.
[[nodiscard]] inline std::uint64_t checked_add(std::uint64_t a, std::uint64_t b) {
  return add_at(a, b, Location::here());
}

/// The shared checked subtraction: `a - b`, or a stop naming this routine.
[[nodiscard]] inline std::uint64_t checked_sub(std::uint64_t a, std::uint64_t b) {
  return sub_at(a, b, Location::here());
}

}  // namespace rt
