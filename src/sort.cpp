#include "sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

namespace tarvik {
namespace {

constexpr unsigned digit_bits = 8;
constexpr std::size_t buckets = std::size_t{1} << digit_bits;
constexpr std::uint64_t digit_mask = buckets - 1;

// Least significant digit first, each pass a stable scatter between the list and a scratch list.
// Only the digit positions where the values differ (the bits set in `varying`) take a pass: any
// other would only copy.
void radix_sort(std::span<std::uint64_t> values, std::uint64_t varying) {
  const auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(values.size());
  std::span<std::uint64_t> from = values;
  std::span<std::uint64_t> to(scratch.get(), values.size());
  for (unsigned shift = 0; shift < 64; shift += digit_bits) {
    if ((varying >> shift & digit_mask) == 0) continue;
    std::array<std::size_t, buckets> count{};
    for (const std::uint64_t v : from) ++count[v >> shift & digit_mask];
    std::size_t offset = 0;
    for (auto& c : count) offset += std::exchange(c, offset);
    for (const std::uint64_t v : from) to[count[v >> shift & digit_mask]++] = v;
    std::swap(from, to);
  }
  if (from.data() != values.data()) std::copy(from.begin(), from.end(), values.begin());
}

// Distinct values below four times their count, as in every list that the census accepts (it
// climbs from 0 by 1 to 3 per value), are sorted by setting one bit per value in a bitmap of at
// most half a byte per value and reading the bits back in order: one pass over the list to set them,
// one over the bitmap, no comparison. A repeat cannot be told by a bit, and a larger value has
// none, so the sort gives up at the first of either and leaves `values` as it found them.
bool bitmap_sort(std::span<std::uint64_t> values) {
  const std::uint64_t limit = std::uint64_t{4} * values.size();
  const auto words = static_cast<std::size_t>((limit + 63) / 64);  // Bits for 0 to limit - 1.
  // A small list's bitmap lives on the stack: no allocation for the built-in list.
  std::uint64_t on_stack[64] = {};
  std::unique_ptr<std::uint64_t[]> on_heap;
  std::uint64_t* bits = on_stack;
  if (words > std::size(on_stack)) bits = (on_heap = std::make_unique<std::uint64_t[]>(words)).get();
  std::uint64_t high = 0;
  for (const std::uint64_t v : values) {
    if (v >= limit) return false;
    std::uint64_t& word = bits[v / 64];
    const std::uint64_t bit = std::uint64_t{1} << (v % 64);
    if ((word & bit) != 0) return false;
    word |= bit;
    high = std::max(high, v);
  }
  std::uint64_t* out = values.data();
  for (std::size_t w = 0; w <= high / 64; ++w)
    for (std::uint64_t set = bits[w]; set != 0; set &= set - 1)
      *out++ = w * 64 + static_cast<std::uint64_t>(std::countr_zero(set));
  return true;
}

}  // namespace

void sort_ascending(std::span<std::uint64_t> values) {
  const std::size_t n = values.size();
  if (n < 2 || bitmap_sort(values)) return;
  std::uint64_t any = 0;
  std::uint64_t all = ~std::uint64_t{0};
  for (const std::uint64_t v : values) any |= v, all &= v;
  const std::uint64_t varying = any ^ all;  // The bits on which some values differ.
  if (varying == 0) return;                 // All the values are equal.

  // Rough costs, fitted to timings of both sorts: a radix pass reads each value twice and each
  // bucket about once; the comparison sort does about log2(n) steps per value.
  std::size_t passes = 0;
  for (unsigned shift = 0; shift < 64; shift += digit_bits) passes += (varying >> shift & digit_mask) != 0;
  if (passes * (2 * n + buckets) < n * std::bit_width(n))
    radix_sort(values, varying);
  else
    std::sort(values.begin(), values.end());
}

}  // namespace tarvik
