// Sorting foltages ascending, fast for any list: a bitmap where the values are distinct and lie
// close together, as in every chain the census accepts; else a radix sort, whose cost grows
// linearly, where the values differ in few digits or the list is long; else the standard
// comparison sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvik {

/// Sorts `values` ascending as unsigned 64-bit integers.
void sort_ascending(std::span<std::uint64_t> values);

/// Sorts `values` by a bitmap, the sort that `sort_ascending` tries first, when they are distinct
/// and each below four times their count; else leaves them as they were. Returns whether it sorted
/// them. Kept out of the dynamic symbol table: the program calls it only from `sort_ascending`.
[[gnu::visibility("hidden")]] bool bitmap_sort(std::span<std::uint64_t> values);

}  // namespace tarvik
