#include "sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// Distinct values below four times the count go through a bitmap; a repeat or a larger value, met
// anywhere, hands the untouched list to the other sorts. Cases at each edge of that.
TEST(SortAscending, BitmapEdgesMatchTheStandardSort) {
  const auto shuffled_chain = [](std::size_t n) {
    List list(n);
    for (std::size_t i = 0; i < n; ++i) list[i] = 3 * i + 1 + i % 3;  // Distinct, below 4n.
    std::shuffle(list.begin(), list.end(), std::mt19937_64(n));
    return list;
  };
  const auto with = [](List list, std::size_t at, std::uint64_t value) {
    list[at] = value;
    return list;
  };
  const List chain = shuffled_chain(1000);
  // Bitmaps that end at a word's end: 64 words, the most kept on the stack, and 128 on the heap.
  const List stack_edge = shuffled_chain(1024);
  const List heap_edge = shuffled_chain(2048);
  const struct {
    const char* name;
    List list;
  } cases[] = {
      {"a chain of distinct values", chain},
      {"largest value just below four times the count", with(chain, 500, 3999)},
      {"a value of four times the count", with(chain, 500, 4000)},
      {"a repeat at the last element", with(chain, 999, chain[0])},
      {"a repeat at the first two elements", with(chain, 1, chain[0])},
      {"a zero", with(chain, 999, 0)},
      {"a value far above the rest, last", with(chain, 999, UINT64_MAX)},
      {"the bitmap's last bit on the stack", with(stack_edge, 7, 4095)},
      {"just past the bitmap on the stack", with(stack_edge, 7, 4096)},
      {"the bitmap's last bit on the heap", with(heap_edge, 7, 8191)},
      {"just past the bitmap on the heap", with(heap_edge, 7, 8192)},
      {"a built-in sized list", shuffled_chain(89)},
      {"a list whose bitmap does not fit on the stack", shuffled_chain(5000)},
      {"two values", {7, 1}},
  };
  for (const auto& c : cases) {
    List list = c.list;
    List expected = list;
    std::sort(expected.begin(), expected.end());
    tarvik::sort_ascending(list);
    EXPECT_EQ(list, expected) << c.name;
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
