#include "chain.h"

#include <algorithm>
#include <vector>

#include "chain_internal.h"
#include "rt/checked.h"
#include "sort.h"

namespace tarvik {
namespace {

using u64 = std::uint64_t;
// The tally's entry for `step`, or none for a size not walked, as a lookup in a map finds it.
u64* find(Tally& tally, u64 step) { return tally[step] == 0 ? nullptr : &tally[step]; }

}  // namespace

// A frame of its own, even where the build inlines across files, so that a backtrace names the census.
[[gnu::noinline]] std::pair<u64, u64> solve_part1(std::span<const u64> folts) { return census_from(folts, {}); }

std::pair<u64, u64> census_from(std::span<const u64> folts, const Tally& counted) {
  // The fold advances the accumulator in place: the tally is never copied from element to element.
  struct Acc {
    u64 previous;
    Tally counts;
  };
  const auto step = [](Acc& acc, u64 elt) {
    const u64 x = rt::checked_sub(tag<Check::census_order>, elt, acc.previous);
    if (x < 1 || x > 3) rt::panic(tag<Check::census_step>, rt::Location::here(), unreachable);
    // An absent entry reads as 0, so inserting a first count of 1 is the same step as an update.
    acc.counts[x] = rt::add_at(tag<Check::census_count>, acc.counts[x], u64{1});
    acc.previous = elt;
  };
  Acc acc{0, {counted[0], counted[1], counted[2], counted[3]}};
  for_each_at(folts, [&](u64 elt) { step(acc, elt); });
  Tally& counts = acc.counts;

  const u64 ones = rt::unwrap(tag<Check::census_ones>, find(counts, 1));
  const u64 threes = rt::unwrap(tag<Check::census_threes>, find(counts, 3));
  // The last step, from the largest foltage to the top value, is always a three and never walked.
  return {ones, rt::add_at(tag<Check::census_last>, threes, u64{1})};
}

namespace {

// The move test's subtraction x - foltage, both read as signed 64-bit, only for its overflow
// check: across 2^63 it overflows and stops the run; its difference is never needed.
void check_move_subtraction(u64 x, u64 foltage) {
  using i64 = std::int64_t;
  static_cast<void>(rt::sub_at(tag<Check::paths_move>, static_cast<i64>(x), static_cast<i64>(foltage)));
}

// The number of paths from one value up, with the copies of the value in the list.
struct Memo {
  u64 value;
  u64 copies;
  u64 paths;
};

// The top of the chain and where the chain meets 2^63: its largest value below and its smallest
// at or above (the top value, when no foltage is).
struct Bounds {
  u64 top;
  u64 lower_max;
  u64 upper_min;
};

// One pass per distinct value, from the top down. `Distinct` says that no value repeats, as in
// every chain the census accepts: no copies to count. A chain wholly below 2^63 makes the
// subtraction checks too, which its bounds let pass.
template <bool Distinct>
u64 walk_passes(std::span<const u64> sorted, Bounds bounds) {
  const u64 top = bounds.top;
  // Only the three nearest distinct values above the current one can lie within 3 of it. Those
  // that stand for no value yet add no path. Three named values, rather than an array walked in a
  // loop, stay in registers.
  Memo nearest{top, 1, 1}, middle{top, 1, 0}, farthest{top, 1, 0};
  const auto add_paths = [&](u64 count, const Memo& above, bool foltage_upper) {
    if ((above.value >= sign_bit) != foltage_upper) return count;
    if constexpr (Distinct) return rt::checked_add(tag<Check::paths_sum>, count, above.paths);
    u64 copy = above.copies;  // At least 1.
    do count = rt::checked_add(tag<Check::paths_sum>, count, above.paths);
    while (--copy != 0);
    return count;
  };
  const auto pass = [&](u64 foltage, u64 copies) {
    const bool foltage_upper = foltage >= sign_bit;
    if (foltage_upper) check_move_subtraction(bounds.lower_max, foltage);
    // Distinct and descending: a value in reach means every nearer one is, too.
    u64 count = 0;
    if (nearest.value - foltage <= 3) {
      count = add_paths(count, nearest, foltage_upper);
      if (middle.value - foltage <= 3) {
        count = add_paths(count, middle, foltage_upper);
        if (farthest.value - foltage <= 3) count = add_paths(count, farthest, foltage_upper);
      }
    }
    if (!foltage_upper) check_move_subtraction(bounds.upper_min, foltage);
    farthest = middle;
    middle = nearest;
    nearest = {foltage, copies, count};
  };
  // A stop in a pass names, as its position, the index of the pass's value (its first copy), or
  // the list's length for the leading 0's own pass. Set as the stop passes by, it costs the walk
  // nothing.
  auto end = sorted.end();
  try {
    while (end != sorted.begin()) {
      const u64 foltage = *--end;
      u64 copies = 1;
      if constexpr (!Distinct)
        while (end != sorted.begin() && *(end - 1) == foltage) --end, ++copies;
      pass(foltage, copies);
    }
    // The leading 0 is one more copy of any zeros in the list; nothing lies below 0 to count its
    // copies, so it needs a pass of its own only when the list holds no 0.
    end = sorted.end();
    if (sorted.empty() || sorted.front() != 0) pass(0, 1);
  } catch (rt::Stop& stop) {
    stop.id.at = static_cast<u64>(end - sorted.begin());
    throw;
  }
  return nearest.paths;
}

// The count is defined by a quadratic walk, written out literally in the reference model of the
// tests (tests/reference.cpp): for every element `foltage` of the sorted chain but the top, in
// descending order, a pass tests every element x from the front with the checked signed
// subtraction x - foltage, and sums the counts of the x that lie 1 to 3 above. This walk gives
// the same outcome in linear time after the sort, for these reasons:
// - Within a pass only x on the other side of 2^63 from `foltage` can overflow the subtraction:
//   for foltage below, any x >= 2^63 with x - foltage < 2^63; for foltage at or above, any
//   x < 2^63 with foltage - x <= 2^63. Since the chain is sorted, the smallest element at or
//   above 2^63, or the largest below it, decides for the whole pass.
// - A pass's terms are never negative, so its sum overflows exactly when its total exceeds
//   2^64 - 1, in any order; each copy of a value in reach adds that value's count once.
// - The copies of one value compute the same count and make the same checks, so one pass per
//   distinct value stands for all of them; the values in reach are among the three nearest
//   distinct values above.
// - Every value of exactly 2^63 fails: its pass tests the leading 0. The top value is never a
//   foltage, which is why a distance of exactly 2^63 up to the top value passes.
// The leading 0 and the top value need not be stored: the walk over `sorted` takes them as given,
// and a list that is already sorted is walked where it lies, with no copy.
u64 count_paths(std::span<const u64> sorted, bool distinct) {
  const u64 top = rt::checked_add(tag<Check::paths_top>, sorted.empty() ? 0 : sorted.back(), 3);

  const auto split = std::partition_point(sorted.begin(), sorted.end(), [](u64 v) { return v < sign_bit; });
  const u64 lower_max = split == sorted.begin() ? 0 : *(split - 1);  // The leading 0 is below 2^63.
  const u64 upper_min = split != sorted.end() ? *split : top;
  const Bounds bounds{top, lower_max, upper_min};
  return distinct ? walk_passes<true>(sorted, bounds) : walk_passes<false>(sorted, bounds);
}

}  // namespace

u64 solve_part2(std::span<const u64> folts) {
  // The first value not above the one before it, if any, in the one look at the order that the
  // walk needs: a list ascending with no repeat is walked with no copies to count.
  const auto not_above = std::adjacent_find(folts.begin(), folts.end(), [](u64 a, u64 b) { return a >= b; });
  if (not_above == folts.end()) return count_paths(folts, true);
  if (std::is_sorted(not_above, folts.end())) return count_paths(folts, false);
  std::vector<u64> sorted(folts.begin(), folts.end());
  sort_ascending(sorted);
  return count_paths(sorted, false);
}

}  // namespace tarvik
