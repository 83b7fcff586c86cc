// The census's inner step, for the tests: the census over a list from a tally that has already
// counted some steps. No list reaches a count near 2^64, so only this seam shows those stops.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace tarvik {

/// The census's map from step size to count. Only sizes 1 to 3 are ever tallied, so a direct
/// table serves; a count is at least 1 once its size has been walked, so 0 stands for no entry.
/// A built-in array, whose subscript takes the 64-bit step whatever the word size.
using Tally = std::uint64_t[4];

/// `solve_part1` for `folts`, its counts starting from `counted` rather than from none.
[[gnu::visibility("hidden")]] std::pair<std::uint64_t, std::uint64_t> census_from(std::span<const std::uint64_t> folts,
                                                                                  const Tally& counted);

}  // namespace tarvik
