// Checked arithmetic on integers, signed or unsigned: an overflow is a fatal stop, never a wrap.
// Each operation takes the check it makes first: the `_at` forms name the caller's location, and
// `checked_add` and `checked_sub`, the shared routines on unsigned 64-bit values, name their own.
#pragma once

#include <concepts>
#include <cstdint>

#include "fatal.h"

namespace rt {

inline constexpr const char* add_overflow = "attempt to add with overflow";
inline constexpr const char* sub_overflow = "attempt to subtract with overflow";
inline constexpr const char* mul_overflow = "attempt to multiply with overflow";

/// `a + b`, or a stop of the check `check` naming `where`.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T add_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) panic(check, where, add_overflow);
  return sum;
}

/// `a - b`, or a stop of the check `check` naming `where`; for unsigned `T` a result below zero
/// overflows.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T sub_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  T difference;
  if (__builtin_sub_overflow(a, b, &difference)) panic(check, where, sub_overflow);
  return difference;
}

/// `a * b`, or a stop of the check `check` naming `where`.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T mul_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) panic(check, where, mul_overflow);
  return product;
}

/// The shared checked addition: `a + b`, or a stop of the check `check` naming this routine.
template <std::uint32_t Check>
[[nodiscard]] std::uint64_t checked_add(CheckTag<Check> check, std::uint64_t a, std::uint64_t b) {
  return add_at(check, a, b, Location::here());
}

/// The shared checked subtraction: `a - b`, or a stop of the check `check` naming this routine.
template <std::uint32_t Check>
[[nodiscard]] std::uint64_t checked_sub(CheckTag<Check> check, std::uint64_t a, std::uint64_t b) {
  return sub_at(check, a, b, Location::here());
}

}  // namespace rt
