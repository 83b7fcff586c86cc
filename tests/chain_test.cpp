#include "chain.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "rt/checked.h"
#include "stop.h"

using testing_support::stop_of;
using testing_support::where_stops;

namespace {

using List = std::vector<std::uint64_t>;
using tarvik::sign_bit;
constexpr std::uint64_t max = UINT64_MAX;

const char* const none = "called `Option::unwrap()` on a `None` value";
const char* const unreachable = "internal error: entered unreachable code";
const char* const add = "attempt to add with overflow";
const char* const sub = "attempt to subtract with overflow";

List iota(std::uint64_t first, std::uint64_t last) {
  List list(static_cast<std::size_t>(last - first + 1));
  std::iota(list.begin(), list.end(), first);
  return list;
}

// A list that must stop, with the message and the location of the stop.
struct StopCase {
  List folts;
  const char* message;
  std::string where;
};

// Runs `solve` on each case's list and compares the stop it ends in.
template <typename Solve>
void expect_stops(const std::vector<StopCase>& cases, Solve solve) {
  for (const auto& c : cases) {
    const auto stop = stop_of([&] { (void)solve(c.folts); });
    ASSERT_TRUE(stop) << testing::PrintToString(c.folts);
    EXPECT_EQ(*stop, (testing_support::Stopped{c.message, c.where})) << testing::PrintToString(c.folts);
  }
}

// Where the shared routines stop, to compare the analyses' stops against.
std::string shared_add() {
  return where_stops([] { (void)rt::checked_add(rt::CheckTag<0>{}, max, 1); });
}
std::string shared_sub() {
  return where_stops([] { (void)rt::checked_sub(rt::CheckTag<0>{}, 0, 1); });
}

TEST(SolvePart1, CountsOneStepsAndThreeSteps) {
  // 31 values from 1 to 49 whose chain has 22 one-steps and 9 three-steps below the top.
  List worked;
  for (std::uint64_t v = 0, i = 0; i < 31; ++i) worked.push_back(v += (i % 3 == 2 && i < 27) ? 3u : 1u);
  ASSERT_EQ(worked.back(), 49u);

  const struct {
    List folts;
    std::pair<std::uint64_t, std::uint64_t> counts;
  } cases[] = {
      {{1, 4}, {1, 2}}, {{3, 4}, {1, 2}}, {{1, 3, 4, 7}, {2, 2}}, {{1, 2, 3, 6}, {3, 2}}, {worked, {22, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvik::solve_part1(c.folts), c.counts) << testing::PrintToString(c.folts);
}

TEST(SolvePart1, StopsAtTheFirstFailingCheck) {
  const std::string key1 = where_stops([] { tarvik::solve_part1(List{3}); });
  const std::string key3 = where_stops([] { tarvik::solve_part1(List{1}); });
  const std::string step = where_stops([] { tarvik::solve_part1(List{4}); });
  EXPECT_NE(key1, key3);
  for (const auto& where : {key1, key3, step}) EXPECT_EQ(where.rfind("src/chain.cpp:", 0), 0u) << where;

  expect_stops(
      {
          {{}, none, key1},
          {{3, 6, 9}, none, key1},
          {{2, 4, 6}, none, key1},
          {{1, 2, 3}, none, key3},
          {{1, 1}, unreachable, step},
          {{0}, unreachable, step},
          {{0, 1, 4}, unreachable, step},
          {{1, 5}, unreachable, step},
          {{1, 4, 2}, sub, shared_sub()},
          {{5, 1}, unreachable, step},
      },
      tarvik::solve_part1);
}

TEST(SolvePart2, CountsPathsForAnyList) {
  const struct {
    List folts;
    std::uint64_t paths;
  } cases[] = {
      {{}, 1},
      {{1}, 1},
      {{2}, 1},
      {{3}, 1},
      {{4}, 0},
      {{sign_bit - 4}, 0},
      {{1, 2, 3}, 4},
      {{3, 2, 1}, 4},
      {{1, 2, 3, 4}, 7},
      {{1, 3}, 2},
      {{1, 4, 7}, 1},
      {{1, 5}, 0},
      {{1, 2, 3, 6, 9}, 4},
      {{1, 1}, 2},
      {{1, 1, 2}, 3},
      {{3, 1, 2, 1}, 6},
      {{2, 2, 2, 2, 2}, 5},
      {{0}, 1},
      {{0, 0}, 1},
      {{0, 1}, 1},
      {{max - 3}, 0},
      {{sign_bit + 1}, 0},
      {{max - 3, sign_bit + 1}, 0},
      {{1, sign_bit + 2}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvik::solve_part2(c.folts), c.paths) << testing::PrintToString(c.folts);
}

TEST(SolvePart2, ConsecutiveValuesReachTheTopOfTheRange) {
  EXPECT_EQ(tarvik::solve_part2(iota(1, 73)), 12903063846126135669u);
  const auto stop = stop_of([] { tarvik::solve_part2(iota(1, 74)); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(*stop, (testing_support::Stopped{add, shared_add()}));
}

TEST(SolvePart2, StopsOnOverflowAt2To63And2To64) {
  const std::string move_check = where_stops([] { tarvik::solve_part2(List{sign_bit}); });
  EXPECT_EQ(move_check.rfind("src/chain.cpp:", 0), 0u) << move_check;

  expect_stops(
      {
          {{max - 2}, add, shared_add()},
          {{max}, add, shared_add()},
          {{1, max - 1}, add, shared_add()},
          {{sign_bit - 3}, sub, move_check},
          {{sign_bit - 2}, sub, move_check},
          {{sign_bit - 1}, sub, move_check},
          {{sign_bit}, sub, move_check},
          {{1, sign_bit + 1}, sub, move_check},
      },
      tarvik::solve_part2);
}

}  // namespace
