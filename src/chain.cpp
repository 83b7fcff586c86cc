#include "chain.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "rt/checked.h"

namespace tarvik {
namespace {

using Map = std::unordered_map<std::uint64_t, std::uint64_t>;

std::uint64_t* find(Map& map, std::uint64_t key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> solve_part1(std::span<const std::uint64_t> folts) {
  // The map rides along in the accumulator, moved from element to element, never copied.
  struct Acc {
    std::uint64_t previous;
    Map counts;
  };
  const auto step = [](Acc acc, std::uint64_t elt) {
    const std::uint64_t x = rt::checked_sub(elt, acc.previous);
    if (x < 1 || x > 3) rt::panic(rt::Location::here(), "internal error: entered unreachable code");
    if (std::uint64_t* count = find(acc.counts, x))
      *count = rt::add_at(*count, std::uint64_t{1});
    else
      acc.counts.emplace(x, 1);
    acc.previous = elt;
    return acc;
  };
  Acc acc{0, {}};
  for (const std::uint64_t elt : folts) acc = step(std::move(acc), elt);
  Map counts = std::move(acc.counts);

  const std::uint64_t ones = rt::unwrap(find(counts, 1));
  const std::uint64_t threes = rt::unwrap(find(counts, 3));
  // The last step, from the largest foltage to the top value, is always a three and never walked.
  return {ones, rt::add_at(threes, std::uint64_t{1})};
}

std::uint64_t solve_part2(std::span<const std::uint64_t> folts) {
  std::vector<std::uint64_t> counts;
  counts.reserve(folts.size() + 2);
  counts.push_back(0);
  counts.insert(counts.end(), folts.begin(), folts.end());
  std::sort(counts.begin(), counts.end());
  counts.push_back(rt::checked_add(counts.back(), 3));

  Map diffs;
  diffs.emplace(counts.back(), 1);
  for (auto it = counts.rbegin() + 1; it != counts.rend(); ++it) {
    const std::uint64_t foltage = *it;
    std::uint64_t count = 0;
    for (const std::uint64_t x : counts) {
      // Compared as signed values on purpose: across 2^63 the difference overflows and stops.
      const std::int64_t difference =
          rt::sub_at(static_cast<std::int64_t>(x), static_cast<std::int64_t>(foltage));
      if (difference >= 1 && difference <= 3) count = rt::checked_add(count, rt::unwrap(find(diffs, x)));
    }
    diffs.insert_or_assign(foltage, count);
  }
  return rt::unwrap(find(diffs, 0));
}

}  // namespace tarvik
