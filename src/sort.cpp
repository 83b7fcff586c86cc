#include "sort.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

constexpr std::size_t digit_bits = 8;
constexpr std::size_t digits = 64 / digit_bits;
constexpr std::size_t buckets = std::size_t{1} << digit_bits;

// Below this length the standard sort wins: the radix sort's tables cost more than the sort.
constexpr std::size_t radix_threshold = 2048;

std::size_t digit(std::uint64_t value, std::size_t position) {
  return static_cast<std::size_t>(value >> (position * digit_bits)) & (buckets - 1);
}

// Least significant digit first, each pass a stable scatter between the list and a scratch list.
// A digit on which every value agrees would only copy, so its pass is skipped.
void radix_sort(std::span<std::uint64_t> values) {
  std::vector<std::array<std::size_t, buckets>> counts(digits);
  for (const std::uint64_t v : values)
    for (std::size_t position = 0; position < digits; ++position) ++counts[position][digit(v, position)];

  std::vector<std::uint64_t> scratch(values.size());
  std::span<std::uint64_t> from = values;
  std::span<std::uint64_t> to = scratch;
  for (std::size_t position = 0; position < digits; ++position) {
    auto& count = counts[position];
    if (std::find(count.begin(), count.end(), values.size()) != count.end()) continue;
    std::size_t offset = 0;
    for (auto& c : count) offset += std::exchange(c, offset);
    for (const std::uint64_t v : from) to[count[digit(v, position)]++] = v;
    std::swap(from, to);
  }
  if (from.data() != values.data()) std::copy(from.begin(), from.end(), values.begin());
}

}  // namespace

void sort_ascending(std::span<std::uint64_t> values) {
  if (values.size() < radix_threshold)
    std::sort(values.begin(), values.end());
  else
    radix_sort(values);
}

}  // namespace tarvik
