#include "sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>
#include <utility>

#include "rt/alloc_failure.h"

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

// Gives a bitmap back to the C library, which gave it zeroed.
struct Free {
  void operator()(std::uint64_t* block) const { std::free(block); }
};

// Writes the values whose bits are set, up to `high`, over `values`, in ascending order.
void fill_from_bits(std::span<std::uint64_t> values, const std::uint64_t* bits, std::uint64_t high) {
  std::uint64_t* out = values.data();
  for (std::size_t w = 0; w <= high / 64; ++w)
    for (std::uint64_t set = bits[w]; set != 0; set &= set - 1)
      *out++ = w * 64 + static_cast<std::uint64_t>(std::countr_zero(set));
}

}  // namespace

// Distinct values below 4n, for a list of n values, are sorted by setting one bit per value in a
// bitmap and reading the bits back in order: one pass over the list to set them, one over the
// bitmap up to the largest value, and no comparison.
//
// Why 4n: every list that the census accepts climbs from 0 by 1 to 3 per value, so its values are
// distinct and the largest is at most 3n. A limit of 4n takes all of them, with room for lists a
// little sparser, and bounds the bitmap at 4n bits, half a byte per value: a sixteenth of the list
// that it sorts, read back in n/16 words.
//
// The stack array holds the bitmap of a list of up to 1024 values (64 words, 512 bytes), the
// built-in list among them, so that such a list is sorted with no allocation at all; a longer
// list's bitmap is allocated, and its last word is partial when n is not a multiple of 16. It is
// zeroed by calloc, which takes fresh pages from the kernel as they are, already zero: a page is
// then resident only once a value sets a bit in it, and a chain, whose values are at most 3n,
// leaves the top of the bitmap untouched.
//
// Giving up: a repeat cannot be told by a bit, and a value of 4n or more has none, so the first of
// either ends the attempt and leaves `values` as they were, for the other sorts. What it spent is
// lost: the pass up to that value and, over 1024 values, the zeroed allocation of n/2 bytes; at
// worst, with the offending value last, one pass over the whole list.
bool bitmap_sort(std::span<std::uint64_t> values) {
  const std::uint64_t limit = std::uint64_t{4} * values.size();
  const auto words = static_cast<std::size_t>((limit + 63) / 64);  // Bits for 0 to limit - 1.
  std::uint64_t on_stack[64] = {};
  std::unique_ptr<std::uint64_t[], Free> on_heap;
  std::uint64_t* bits = on_stack;
  if (words > std::size(on_stack)) {
    on_heap.reset(static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t))));
    if (on_heap == nullptr) rt::allocation_failed(words, sizeof(std::uint64_t));
    bits = on_heap.get();
  }
  std::uint64_t high = 0;
  for (const std::uint64_t v : values) {
    if (v >= limit) return false;
    std::uint64_t& word = bits[v / 64];
    const std::uint64_t bit = std::uint64_t{1} << (v % 64);
    if ((word & bit) != 0) return false;
    word |= bit;
    high = std::max(high, v);
  }
  fill_from_bits(values, bits, high);
  return true;
}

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
