#include "chain.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <vector>

#include "chain_internal.h"
#include "report.h"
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
  // Both ends are included, so 1 to 73 makes 73 values; first must not exceed last, as the
  // unsigned difference would wrap.
  List list(static_cast<std::size_t>(last - first + 1));
  std::iota(list.begin(), list.end(), first);
  return list;
}

using tarvik::Check;
using tarvik::stop_id;

// A list that must stop, with the identity of its stop: the check and the place in its walk.
struct StopCase {
  List folts;
  rt::StopId id;
};

std::string show(rt::StopId id) { return std::to_string(id.check) + " at " + std::to_string(id.at); }

// Runs `solve` on each case's list and compares the stop it ends in.
template <typename Solve>
void expect_stops(const std::vector<StopCase>& cases, Solve solve) {
  for (const auto& c : cases) {
    const auto stop = stop_of([&] { (void)solve(c.folts); });
    ASSERT_TRUE(stop) << testing::PrintToString(c.folts);
    EXPECT_EQ(show(stop->id), show(c.id)) << testing::PrintToString(c.folts);
  }
}

// Where the shared routines stop, to compare the analyses' stops against.
std::string shared_add() {
  return where_stops([] { (void)rt::checked_add(rt::CheckTag<0>{}, max, 1); });
}
std::string shared_sub() {
  return where_stops([] { (void)rt::checked_sub(rt::CheckTag<0>{}, 0, 1); });
}

// Each check once, by a list or, for the checks no list reaches, through the census's seam: the
// identity it stops with, its message, and where it is written: at the shared routine for the
// checks made by it, else at a line of its own.
TEST(Stops, EachCheckStopsWithItsIdentityMessageAndPlace) {
  static const tarvik::Tally near_max_ones = {0, max, 0, 0}, near_max_threes = {0, 1, 0, max};
  const struct {
    void (*run)();
    rt::StopId id;
    const char* message;
    const char* file;  // Empty for a check made by a shared routine.
    std::string (*shared)();
  } cases[] = {
      {[] { tarvik::make_report("1\n\n"); }, stop_id(Check::read_empty, 2),
       "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: Empty }", "src/report.cpp:", nullptr},
      {[] { tarvik::make_report("x\n"); }, stop_id(Check::read_invalid_digit, 0),
       "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: InvalidDigit }", "src/report.cpp:", nullptr},
      {[] { tarvik::make_report("1\n99999999999999999999\n"); }, stop_id(Check::read_overflow, 2),
       "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: Overflow }", "src/report.cpp:", nullptr},
      {[] {
         tarvik::solve_part1(List{1, 4, 2});
       },
       stop_id(Check::census_order, 2), sub, "", shared_sub},
      {[] {
         tarvik::solve_part1(List{1, 5});
       },
       stop_id(Check::census_step, 1), unreachable, "src/chain.cpp:", nullptr},
      {[] {
         tarvik::census_from(List{3, 4}, near_max_ones);
       },
       stop_id(Check::census_count, 1), add, "src/chain.cpp:", nullptr},
      {[] { tarvik::solve_part1(List{3}); }, stop_id(Check::census_ones), none, "src/chain.cpp:", nullptr},
      {[] { tarvik::solve_part1(List{1}); }, stop_id(Check::census_threes), none, "src/chain.cpp:", nullptr},
      {[] { tarvik::census_from(List{}, near_max_threes); }, stop_id(Check::census_last), add,
       "src/chain.cpp:", nullptr},
      {[] { tarvik::solve_part2(List{max}); }, stop_id(Check::paths_top), add, "", shared_add},
      {[] { tarvik::solve_part2(List{sign_bit}); }, stop_id(Check::paths_move, 0), sub, "src/chain.cpp:", nullptr},
      {[] { tarvik::solve_part2(iota(1, 74)); }, stop_id(Check::paths_sum, 74), add, "", shared_add},
      {[] {
         tarvik::census_line({std::uint64_t{1} << 32, std::uint64_t{1} << 32});
       },
       stop_id(Check::product), "attempt to multiply with overflow", "src/report.cpp:", nullptr},
  };
  std::vector<std::string> own;
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.id));
    const auto stop = stop_of(c.run);
    ASSERT_TRUE(stop);
    EXPECT_EQ(show(stop->id), show(c.id));
    EXPECT_EQ(stop->message, c.message);
    if (c.shared != nullptr) {
      EXPECT_EQ(stop->where, c.shared());
    } else {
      EXPECT_EQ(stop->where.rfind(c.file, 0), 0u) << stop->where;
      own.push_back(stop->where);
    }
  }
  // The three parse kinds share one place, the reading of the list; every other check has its own.
  std::sort(own.begin(), own.end());
  EXPECT_EQ(std::unique(own.begin(), own.end()) - own.begin(), static_cast<std::ptrdiff_t>(own.size()) - 2);
}

TEST(SolvePart1, CountsOneStepsAndThreeSteps) {
  // 31 values from 1 to 49 whose chain has 22 one-steps and 9 three-steps below the top.
  List worked;
  // The nine indices 2, 5, ... 26 step by 3 and the other 22 by 1: 27 + 22 = 49.
  for (std::uint64_t v = 0, i = 0; i < 31; ++i) worked.push_back(v += (i % 3 == 2 && i < 27) ? 3u : 1u);
  ASSERT_EQ(worked.back(), 49u);

  // The second count includes the last step of 3 to the top: {1, 4} climbs by 1, 3 and 3, which
  // gives {1, 2}.
  const struct {
    List folts;
    std::pair<std::uint64_t, std::uint64_t> counts;
  } cases[] = {
      {{1, 4}, {1, 2}}, {{3, 4}, {1, 2}}, {{1, 3, 4, 7}, {2, 2}}, {{1, 2, 3, 6}, {3, 2}}, {worked, {22, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvik::solve_part1(c.folts), c.counts) << testing::PrintToString(c.folts);
}

TEST(SolvePart1, StopsAtTheFirstFailingCheck) {
  const auto step = [](std::uint64_t at) { return stop_id(Check::census_step, at); };
  expect_stops(
      {
          {{}, stop_id(Check::census_ones)},
          {{3, 6, 9}, stop_id(Check::census_ones)},
          {{2, 4, 6}, stop_id(Check::census_ones)},
          {{1, 2, 3}, stop_id(Check::census_threes)},
          {{1, 1}, step(1)},
          {{0}, step(0)},
          {{0, 1, 4}, step(0)},
          {{1, 5}, step(1)},
          {{1, 2, 3, 4, 8}, step(4)},
          {{1, 2, 3, 3}, step(3)},
          {{1, 2, 3, 6, 5}, stop_id(Check::census_order, 4)},
          {{1, 2, max}, step(2)},
          {{1, 4, 2}, stop_id(Check::census_order, 2)},
          {{5, 1}, step(0)},
      },
      tarvik::solve_part1);
}

// The census counts on from a tally near the bound, each size of step in turn, and stops at the
// step whose count would pass 2^64 - 1; a count of threes that reaches it stops at the last step.
TEST(CensusFrom, CountsUpToTheBoundAndStopsPastIt) {
  const List ones = {1, 2, 3, 4, 5, 8};  // Five one-steps and one of 3 in six.
  const auto tally = [](std::size_t step, std::uint64_t count) {
    std::array<std::uint64_t, 4> t{};
    t[step] = count;
    return t;
  };
  const struct {
    List folts;
    std::array<std::uint64_t, 4> counted;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> counts;
    rt::StopId stop;
  } cases[] = {
      {ones, tally(1, max - 6), {{max - 1, 2}}, {}},
      {ones, tally(1, max - 5), {{max, 2}}, {}},
      {ones, tally(1, max - 4), std::nullopt, stop_id(Check::census_count, 4)},
      {ones, tally(1, max), std::nullopt, stop_id(Check::census_count, 0)},
      {{1, 3, 6}, tally(2, max), std::nullopt, stop_id(Check::census_count, 1)},
      {{1, 4}, tally(3, max), std::nullopt, stop_id(Check::census_count, 1)},
      {{1, 4}, tally(3, max - 1), std::nullopt, stop_id(Check::census_last)},
      {{1, 4}, tally(3, max - 2), {{1, max}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.folts) + " from " + testing::PrintToString(c.counted));
    const tarvik::Tally counted = {c.counted[0], c.counted[1], c.counted[2], c.counted[3]};
    std::pair<std::uint64_t, std::uint64_t> got;
    const auto stop = stop_of([&] { got = tarvik::census_from(c.folts, counted); });
    if (c.counts) {
      ASSERT_FALSE(stop) << stop->message;
      EXPECT_EQ(got, *c.counts);
    } else {
      ASSERT_TRUE(stop);
      EXPECT_EQ(show(stop->id), show(c.stop));
    }
  }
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
      {{1, 2, 3, 3}, 8},
      {{1, 1, 2, 3}, 6},
      {{1, 2, 4, 7, 7}, 6},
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
  expect_stops({{iota(1, 74), stop_id(Check::paths_sum, 74)}, {iota(0, 74), stop_id(Check::paths_sum, 0)}},
               tarvik::solve_part2);
}

// A stop in a pass names the first copy of the pass's value in the sorted list, or the list's
// length for the leading 0's own pass.
TEST(SolvePart2, StopsOnOverflowAt2To63And2To64) {
  const auto move = [](std::uint64_t at) { return stop_id(Check::paths_move, at); };
  expect_stops(
      {
          {{max - 2}, stop_id(Check::paths_top)},
          {{max}, stop_id(Check::paths_top)},
          {{1, max - 1}, stop_id(Check::paths_top)},
          {{sign_bit - 3}, move(0)},
          {{sign_bit - 2}, move(0)},
          {{sign_bit - 1}, move(0)},
          {{sign_bit}, move(0)},
          {{sign_bit, 5, sign_bit}, move(1)},
          {{1, sign_bit + 1}, move(1)},
      },
      tarvik::solve_part2);
}

}  // namespace
