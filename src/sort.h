// Sorting foltages ascending, fast for any list: a bitmap where the values are distinct and lie
// close together, as in every chain the census accepts; else a radix sort, whose cost grows
// linearly, where the values differ in few digits or the list is long; else the standard
// comparison sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tarvik {

/// The bitmap sort's marks for a long list, set value by value as the list is read, so that the
/// sort need not read the list again: one bit a value below four times their count, the largest
/// value marked, and whether every value so far has found a bit of its own.
struct BitmapMarks {
  std::unique_ptr<std::uint64_t[]> bits;
  std::uint64_t limit = 0;
  std::uint64_t high = 0;
  std::size_t marked = 0;
  bool usable = false;
};

/// The fewest values whose marks are worth their allocation: a shorter list's bitmap fits the sort's
/// stack, and is set by the sort itself.
inline constexpr std::size_t fewest_marked = 1025;

/// Makes `marks` ready for a list of at most `count` values, or leaves them unusable for a short
/// one; values up to four times `count` then find a bit.
void begin_marks(BitmapMarks& marks, std::size_t count);

/// Marks `value`, which the list holds next; a repeat, or a value past the limit, leaves the marks
/// unusable, and the sort then works from the list.
inline void mark(BitmapMarks& marks, std::uint64_t value) {
  if (!marks.usable) return;
  if (value >= marks.limit) {
    marks.usable = false;
    return;
  }
  std::uint64_t& word = marks.bits[static_cast<std::size_t>(value / 64)];
  const std::uint64_t bit = std::uint64_t{1} << (value % 64);
  marks.usable = (word & bit) == 0;
  word |= bit;
  marks.high = std::max(marks.high, value);
  ++marks.marked;
}

/// Sorts `values` ascending as unsigned 64-bit integers; from `marks`, where they were set as the
/// values were read and are usable.
void sort_ascending(std::span<std::uint64_t> values, const BitmapMarks* marks = nullptr);

/// Sorts `values` by a bitmap, the sort that `sort_ascending` tries first, when they are distinct
/// and each below four times their count; else leaves them as they were. Returns whether it sorted
/// them. Kept out of the dynamic symbol table: the program calls it only from `sort_ascending`.
[[gnu::visibility("hidden")]] bool bitmap_sort(std::span<std::uint64_t> values);

}  // namespace tarvik
