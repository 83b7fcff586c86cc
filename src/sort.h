// Sorting foltages ascending, fast for any list: a bitmap where the values are distinct and lie
// close together, as in every chain the census accepts; else a radix sort, whose cost grows
// linearly, where the values differ in few digits or the list is long; else the standard
// comparison sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace tarvik {

/// The bitmap sort's marks for a long list, set value by value as the list is read, so that the
/// sort need not read the list again: one bit a value below their limit, four times the count, and
/// whether every one of the `marked` values lay below it.
struct BitmapMarks {
  /// Gives the bitmap back to the C library, which gave it zeroed.
  struct Free {
    void operator()(std::uint64_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint64_t[], Free> bits;
  std::uint64_t limit = 0;
  std::size_t marked = 0;
  bool usable = false;
};

/// The fewest values whose marks are worth their allocation: a shorter list's bitmap fits the
/// sort's stack, and is set by the sort itself.
inline constexpr std::size_t fewest_marked = 1025;

/// Makes `marks` ready for a list of at most `count` values, or leaves them unusable for a short
/// one; values below four times `count` then find a bit.
void begin_marks(BitmapMarks& marks, std::size_t count);

/// Marks `value` in `bits` where it lies below `limit`, and says whether it does. A repeat is not
/// told here, where the test would cost every value, but by the sort, from the count of the bits
/// set: one fewer than the values for each repeat.
inline bool mark(std::uint64_t* bits, std::uint64_t limit, std::uint64_t value) {
  if (value >= limit) return false;
  bits[static_cast<std::size_t>(value / 64)] |= std::uint64_t{1} << (value % 64);
  return true;
}

/// Sorts `values` ascending as unsigned 64-bit integers; from `marks`, where they were set as the
/// values were read and are usable.
void sort_ascending(std::span<std::uint64_t> values, const BitmapMarks* marks = nullptr);

/// Sorts `values` by a bitmap, the sort that `sort_ascending` tries first, when they are distinct
/// and each below four times their count; else leaves them as they were. Returns whether it sorted
/// them. Kept out of the dynamic symbol table: the program calls it only from `sort_ascending`.
[[gnu::visibility("hidden")]] bool bitmap_sort(std::span<std::uint64_t> values);

}  // namespace tarvik
