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
