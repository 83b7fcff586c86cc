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

/// `a + b`, or a stop naming `where`, for the check that `check` names (or none).
template <std::integral T, std::uint32_t Check = 0>
[[nodiscard]] T add_at(T a, T b, Location where = Location::here(), CheckTag<Check> /*check*/ = {}) {
  T sum;
  if (__builtin_add_overflow(a, b, &sum)) panic_as<Check>(where, add_overflow);
  return sum;
}

/// `a - b`, or a stop naming `where`; for unsigned `T` a result below zero overflows.
template <std::integral T, std::uint32_t Check = 0>
[[nodiscard]] T sub_at(T a, T b, Location where = Location::here(), CheckTag<Check> /*check*/ = {}) {
  T difference;
  if (__builtin_sub_overflow(a, b, &difference)) panic_as<Check>(where, sub_overflow);
  return difference;
}

/// `a * b`, or a stop naming `where`.
template <std::integral T, std::uint32_t Check = 0>
[[nodiscard]] T mul_at(T a, T b, Location where = Location::here(), CheckTag<Check> /*check*/ = {}) {
  T product;
  if (__builtin_mul_overflow(a, b, &product)) panic_as<Check>(where, mul_overflow);
  return product;
}
/// The shared checked addition: `a + b`, or a stop naming this routine.
template <std::uint32_t Check = 0>
[[nodiscard]] std::uint64_t checked_add(std::uint64_t a, std::uint64_t b, CheckTag<Check> check = {}) {
  return add_at(a, b, Location::here(), check);
}
/// The shared checked subtraction: `a - b`, or a stop naming this routine.
template <std::uint32_t Check = 0>
[[nodiscard]] std::uint64_t checked_sub(std::uint64_t a, std::uint64_t b, CheckTag<Check> check = {}) {
  return sub_at(a, b, Location::here(), check);
}

// The forms for a named check that name the caller's location. They come last, so that the lines
// of the shared routines above, which their stops print, stay where they are.

/// `add_at` for the check that `check` names.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T add_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  return add_at(a, b, where, check);
}

/// `sub_at` for the check that `check` names.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T sub_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  return sub_at(a, b, where, check);
}

/// `mul_at` for the check that `check` names.
template <std::uint32_t Check, std::integral T>
[[nodiscard]] T mul_at(CheckTag<Check> check, T a, T b, Location where = Location::here()) {
  return mul_at(a, b, where, check);
}

}  // namespace rt
