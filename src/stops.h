// Every check at which a run can stop, named so that a stop says which one it was: two checks
// may print the same message at the same place. A tool that explains a stop compares these
// identities, which are never printed.
#pragma once

#include <cstdint>
#include <span>

#include "rt/fatal.h"

namespace tarvik {

/// The checks, in the order a run meets them; 0 is no check of the program's.
enum class Check : std::uint32_t {
  none = 0,
  read_empty = 1,          // A line that does not read, by its parse error's kind; at: the line's offset.
  read_invalid_digit = 2,  //
  read_overflow = 3,       //
  census_order = 4,        // The census's subtraction: the list is not ascending; at: the element's index.
  census_step = 5,         // A step of 0 or above 3: a gap, a repeat or a 0; at: the element's index.
  census_count = 6,        // A step count passes the largest value; at: the element's index.
  census_ones = 7,         // The key-1 lookup.
  census_threes = 8,       // The key-3 lookup.
  census_last = 9,         // The three-step count plus one.
  paths_top = 10,          // The top value, the largest plus 3.
  paths_move = 11,         // The move test's subtraction; at: the pass's index, as for paths_sum.
  paths_sum = 12,          // A pass's sum; at: the index of the pass's value, the list's length for the 0.
  product = 13,            // The product of the census's counts.
};

/// The census's stop for a step outside 1 to 3.
inline constexpr const char* unreachable = "internal error: entered unreachable code";

/// The start of a line's parse error, which its kind's name and " }" end.
inline constexpr const char* parse_error_message = "called `Result::unwrap()` on an `Err` value: ";

/// The identity a stop of `check` carries, at the position `at`.
constexpr rt::StopId stop_id(Check check, std::uint64_t at = 0) { return {static_cast<std::uint32_t>(check), at}; }

/// Names `check` where it is written, at no cost to the code around it.
template <Check check>
inline constexpr rt::CheckTag<static_cast<std::uint32_t>(check)> tag{};

/// Calls `f` on each element of `items` in order. A stop in it takes the element's index as its
/// identity's position, set as the stop passes by, so that the walk pays nothing for it.
template <typename T, typename F>
void for_each_at(std::span<T> items, F&& f) {
  const T* at = items.data();
  try {
    for (const T* const end = at + items.size(); at != end; ++at) f(*at);
  } catch (rt::Stop& stop) {
    stop.id.at = static_cast<std::uint64_t>(at - items.data());
    throw;
  }
}

}  // namespace tarvik
