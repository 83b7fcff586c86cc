// Sorting foltages ascending, fast for any list size: a radix sort for long lists, whose cost
// grows linearly, and the standard sort for short ones, where the radix sort's tables dominate.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

/// Sorts `values` ascending as unsigned 64-bit integers.
void sort_ascending(std::span<std::uint64_t> values);

}  // namespace tarvik
