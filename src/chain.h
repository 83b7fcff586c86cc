// The two questions about the chain that climbs from 0 through the foltages to a top value three
// above the largest: how its steps split into ones and threes, and how many ways climb it.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "stops.h"

namespace tarvik {

/// 2^63: a foltage with this bit set reads as negative in the path count's signed move test.
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

/// The chain's one-steps and three-steps, for `folts` sorted ascending; stops on any other list.
std::pair<std::uint64_t, std::uint64_t> solve_part1(std::span<const std::uint64_t> folts);

/// The number of ways from 0 to the top value by moves of 1 to 3, for `folts` in any order.
std::uint64_t solve_part2(std::span<const std::uint64_t> folts);

}  // namespace tarvik
