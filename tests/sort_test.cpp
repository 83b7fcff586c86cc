#include "sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using List = std::vector<std::uint64_t>;

TEST(SortAscending, ShortListsInAnyOrder) {
  const List cases[] = {{}, {5}, {3, 1, 2}, {2, 2, 1, 1}, {UINT64_MAX, 0, std::uint64_t{1} << 63, 7}};
  for (List list : cases) {
    List expected = list;
    std::sort(expected.begin(), expected.end());
    tarvik::sort_ascending(list);
    EXPECT_EQ(list, expected);
  }
}

List shuffled_chain(std::size_t n) {
  List list(n);
  for (std::size_t i = 0; i < n; ++i) list[i] = 3 * i + 1 + i % 3;  // Distinct, at most 3n.
  std::shuffle(list.begin(), list.end(), std::mt19937_64(n));
  return list;
}

List with(List list, std::size_t at, std::uint64_t value) {
  list[at] = value;
  return list;
}

// Distinct values below four times the count go through a bitmap; a repeat or a larger value, met
// anywhere, hands the untouched list to the other sorts. Cases at each edge of that, with whether
// the bitmap must take them.
TEST(SortAscending, BitmapEdgesMatchTheStandardSort) {
  const List chain = shuffled_chain(1000);
  // Bitmaps that end at a word's end: 64 words, the most kept on the stack, and 128 on the heap.
  const List stack_edge = shuffled_chain(1024);
  const List heap_edge = shuffled_chain(2048);
  struct Case {
    std::string name;
    List list;
    bool by_bitmap;
  };
  std::vector<Case> cases = {
      {"a chain of distinct values", chain, true},
      {"largest value just below four times the count", with(chain, 500, 3999), true},
      {"a value of four times the count", with(chain, 500, 4000), false},
      {"a repeat at the last element", with(chain, 999, chain[0]), false},
      {"a repeat at the first two elements", with(chain, 1, chain[0]), false},
      {"a zero", with(chain, 999, 0), true},
      {"a value far above the rest, last", with(chain, 999, UINT64_MAX), false},
      {"the bitmap's last bit on the stack", with(stack_edge, 7, 4095), true},
      {"just past the bitmap on the stack", with(stack_edge, 7, 4096), false},
      {"the bitmap's last bit on the heap", with(heap_edge, 7, 8191), true},
      {"just past the bitmap on the heap", with(heap_edge, 7, 8192), false},
      {"a built-in sized list", shuffled_chain(89), true},
      {"a list whose bitmap does not fit on the stack", shuffled_chain(5000), true},
      {"two values", {7, 1}, true},
  };
  // Just past the stack: 1025 to 1040 values take 65 words on the heap, the last of them partial
  // but for 1040, and every value from 4096 to the last below 4n sets a bit in that last word.
  for (std::size_t n = 1025; n <= 1040; ++n) {
    List above = shuffled_chain(n);
    for (std::size_t v = 4096; v < 4 * n; ++v) above[v - 4096] = v;
    const std::string size = std::to_string(n) + " values";
    cases.push_back({size + ", every value from 4096 up", above, true});
    cases.push_back({size + ", a value of 4n", with(above, n - 1, 4 * n), false});
  }
  // Heap bitmaps whose last word is partial, set at its last bit, and just past it.
  for (const std::size_t n : {2049u, 2056u, 2063u, 5001u}) {
    const std::string size = std::to_string(n) + " values";
    cases.push_back({size + ", the last bit below 4n", with(shuffled_chain(n), 7, 4 * n - 1), true});
    cases.push_back({size + ", a value of 4n", with(shuffled_chain(n), 7, 4 * n), false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List expected = c.list;
    std::sort(expected.begin(), expected.end());
    List by_bitmap = c.list;
    EXPECT_EQ(tarvik::bitmap_sort(by_bitmap), c.by_bitmap);
    EXPECT_EQ(by_bitmap, c.by_bitmap ? expected : c.list) << "sorted, or left as it was";
    List list = c.list;
    tarvik::sort_ascending(list);
    EXPECT_EQ(list, expected);
  }
}

// Which sort runs depends on the length and on how many digit positions the values differ in:
// the shapes and lengths here take both, and each shape a different set of digit positions.
TEST(SortAscending, EveryShapeAndLengthMatchesTheStandardSort) {
  std::mt19937_64 rng(7);
  const struct {
    const char* shape;
    std::uint64_t (*value)(std::mt19937_64&);
  } shapes[] = {
      {"anywhere", [](std::mt19937_64& r) { return static_cast<std::uint64_t>(r()); }},
      {"small", [](std::mt19937_64& r) { return static_cast<std::uint64_t>(r() % 1000); }},
      {"one byte", [](std::mt19937_64& r) { return static_cast<std::uint64_t>(r() % 256); }},
      {"high bits only", [](std::mt19937_64& r) { return static_cast<std::uint64_t>(r() % 16) << 60; }},
      {"one value", [](std::mt19937_64&) { return std::uint64_t{42}; }},
      {"around 2^63", [](std::mt19937_64& r) { return (std::uint64_t{1} << 63) - 4 + r() % 8; }},
  };
  for (const auto& shape : shapes) {
    for (const std::size_t n : {2u, 64u, 89u, 300u, 2047u, 2048u, 5000u, 100000u}) {
      List list(n);
      for (auto& v : list) v = shape.value(rng);
      List expected = list;
      std::sort(expected.begin(), expected.end());
      tarvik::sort_ascending(list);
      EXPECT_EQ(list, expected) << shape.shape << ", n = " << n;
    }
  }
}

}  // namespace
