// The shipped analyses against the literal reference model, on many random lists built to reach
// every branch: overflowing runs of consecutive values from near 0 and from just above 2^63, lists
// across 2^63, values near 2^64, repeats, zeros and any order.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chain.h"
#include "list_check_internal.h"
#include "reference.h"
#include "report.h"
#include "stop.h"

using tarvik::Check;
using testing_support::stop_of;

namespace {

using List = std::vector<std::uint64_t>;
using tarvik::sign_bit;

List random_list(std::mt19937_64& rng) {
  const auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
  List list;
  if (pick(8) == 0) {
    // A run of consecutive values, long enough to overflow a pass's sum, from near 0 or just
    // above 2^63. Above, a value at a distance of exactly 2^63 below one of the run's lowest makes
    // the move test's subtraction overflow in one order of its operands and not in the other: which
    // check stops the run, and in which pass, then depends on that order.
    const bool above = pick(2) == 0;
    const std::uint64_t first = (above ? sign_bit : 0) + pick(3);
    for (std::uint64_t v = first, last = first + 60 + pick(20); v <= last; ++v) list.push_back(v);
    if (above && pick(2) == 0) list.push_back(first - sign_bit + pick(4));
  }
  for (std::uint64_t count = pick(12); count-- > 0;) {
    switch (pick(7)) {
      case 0:
        list.push_back(pick(12));
        break;  // small, zeros included
      case 1:
        list.push_back(sign_bit - 8 + pick(16));
        break;  // around 2^63
      case 2:
        list.push_back(UINT64_MAX - pick(8));
        break;  // near 2^64
      case 3:
        list.push_back(rng());
        break;  // anywhere
      case 4:
        if (!list.empty()) list.push_back(list[static_cast<std::size_t>(pick(list.size()))]);
        break;  // a repeat
      case 5:
        list.push_back(pick(2) ? sign_bit + 1 + pick(4) : pick(4) + 1);
        break;  // distances near 2^63
      default:
        list.push_back((list.empty() ? 0 : list.back()) + 1 + pick(3));
        break;  // a chain step
    }
  }
  std::shuffle(list.begin(), list.end(), rng);
  return list;
}

std::string describe(const List& list) { return testing::PrintToString(list); }

// A stop's identity, the check by its name and the place in its walk, which is what the
// program and the model are compared by.
std::string show(Check check, std::uint64_t at) { return tarvik::check_name(check) + " at " + std::to_string(at); }
std::string show(const testing_support::Stopped& stop) { return show(static_cast<Check>(stop.id.check), stop.id.at); }
std::string show(const reference::Stop& stop) { return show(stop.check, stop.at); }

TEST(Differential, SolvePart2MatchesTheLiteralWalk) {
  std::mt19937_64 rng(20261220);
  std::map<std::string, int> seen;
  for (int i = 0; i < 20000; ++i) {
    const List list = random_list(rng);
    const auto expected = reference::paths(list);
    // The program hands over its list sorted, which the path count walks where it lies; any other
    // order it copies and sorts first. Both must end alike.
    List sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::uint64_t got = 0;
    const auto stop = stop_of([&] { got = tarvik::solve_part2(list); });
    std::uint64_t got_sorted = 0;
    const auto stop_sorted = stop_of([&] { got_sorted = tarvik::solve_part2(sorted); });
    ASSERT_EQ(stop.has_value(), stop_sorted.has_value()) << describe(list);
    if (stop) {
      ASSERT_EQ(show(*stop), show(*stop_sorted)) << describe(list);
    }
    ASSERT_EQ(got, got_sorted) << describe(list);
    if (expected.value) {
      ASSERT_FALSE(stop) << describe(list) << " stopped with " << stop->message;
      ASSERT_EQ(got, *expected.value) << describe(list);
      const bool straddles = std::any_of(list.begin(), list.end(), [](auto v) { return v >= sign_bit; });
      ++seen[straddles ? "value across 2^63" : *expected.value == 0 ? "no path" : "paths"];
    } else {
      ASSERT_TRUE(stop) << describe(list) << " returned " << got;
      ASSERT_EQ(show(*stop), show(*expected.stop)) << describe(list);
      const bool upper_pass =
          expected.stop->check == Check::paths_move &&
          std::any_of(list.begin(), list.end(), [](auto v) { return v > sign_bit; }) &&
          std::none_of(list.begin(), list.end(), [](auto v) { return v >= sign_bit - 3 && v < sign_bit; });
      const bool upper_run = std::count_if(list.begin(), list.end(), [](auto v) { return v - sign_bit < 100; }) >= 60;
      ++seen[tarvik::check_name(expected.stop->check) + (upper_pass ? " from above" : "") +
             (upper_run ? " in a run above 2^63" : "")];
    }
  }
  // The generator must have reached every way the walk can end.
  const std::string top = tarvik::check_name(Check::paths_top), move = tarvik::check_name(Check::paths_move),
                    sum = tarvik::check_name(Check::paths_sum);
  for (const std::string& kind :
       {std::string("paths"), std::string("no path"), std::string("value across 2^63"), top, move, move + " from above",
        sum, move + " from above in a run above 2^63", sum + " in a run above 2^63"})
    EXPECT_GE(seen[kind], 20) << kind;
}

TEST(Differential, SolvePart1MatchesTheLiteralFold) {
  std::mt19937_64 rng(1220);
  std::map<std::string, int> seen;
  for (int i = 0; i < 20000; ++i) {
    List list;
    const auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
    for (std::uint64_t v = 0, count = pick(10); count-- > 0;) list.push_back(v += pick(5));
    if (pick(6) == 0 && list.size() > 1)
      std::swap(list[static_cast<std::size_t>(pick(list.size()))], list[static_cast<std::size_t>(pick(list.size()))]);
    const auto expected = reference::census(list);
    std::pair<std::uint64_t, std::uint64_t> got;
    const auto stop = stop_of([&] { got = tarvik::solve_part1(list); });
    if (expected.value) {
      ASSERT_FALSE(stop) << describe(list) << " stopped with " << stop->message;
      ASSERT_EQ(got, *expected.value) << describe(list);
      ++seen["counts"];
    } else {
      ASSERT_TRUE(stop) << describe(list);
      ASSERT_EQ(show(*stop), show(*expected.stop)) << describe(list);
      ++seen[tarvik::check_name(expected.stop->check)];
    }
  }
  EXPECT_GE(seen["counts"], 20);
  for (const Check check : {Check::census_order, Check::census_step, Check::census_ones, Check::census_threes})
    EXPECT_GE(seen[tarvik::check_name(check)], 20) << tarvik::check_name(check);
}

// Whole runs over list texts long enough for the sort's bitmap on the heap and the line-feed
// count's later blocks, which the fuzzer's inputs of at most 512 bytes do not reach, and with every
// path of the reader among their lines: chains of one- to three-steps, shuffled, some spoilt by
// a repeat, a gap, a large or a zero value, or by lines that do not read, written with the line
// forms the reader accepts. The run and the model are compared by the identity of their stop.
TEST(Differential, WholeRunMatchesTheReferenceOnLongLists) {
  std::mt19937_64 rng(20261221);
  const auto pick = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); };
  std::map<std::string, int> seen;
  for (int i = 0; i < 200; ++i) {
    List list;
    // Mostly three-steps: every one-step can double the count of paths, which must stay below 2^64.
    for (std::uint64_t v = 0, n = 900 + pick(1400); n-- > 0;) list.push_back(v += pick(32) == 0 ? 1u : 3u);
    switch (pick(7)) {
      case 0:
        list[static_cast<std::size_t>(pick(list.size()))] = list[static_cast<std::size_t>(pick(list.size()))];
        break;  // a repeat: the sort's bitmap gives up, the census stops
      case 1:
        list.back() += 5;
        break;  // a gap at the top
      case 2:
        list[static_cast<std::size_t>(pick(list.size()))] = 123456789012345 + pick(1000);
        break;  // a value of fifteen digits, far above the rest
      case 3:
        list[static_cast<std::size_t>(pick(list.size()))] = 0;
        break;
      default:
        break;  // a chain the census accepts
    }
    std::shuffle(list.begin(), list.end(), rng);
    std::vector<std::string> lines;
    for (const auto v : list) {
      const char* const leads[] = {"", "", "", "+", "00"};
      lines.push_back(leads[pick(5)] + std::to_string(v));
    }
    if (pick(4) == 0) {
      // Lines that do not read, of each kind, anywhere: the first of them stops the run.
      const char* const bad[] = {
          "", "+", "\r", "x", "1 ", "-1", "++1", "99999999999999999999", "1844674407370955161x6"};
      for (std::uint64_t n = 1 + pick(3); n-- > 0;)
        lines[static_cast<std::size_t>(pick(lines.size()))] = bad[pick(std::size(bad))];
    }
    std::string text;
    for (const std::string& line : lines) {
      const char* const ends[] = {"\n", "\n", "\n", "\r\n"};
      text += line + ends[pick(4)];
    }
    if (pick(3) == 0 && !lines.back().empty()) text.pop_back();  // no line feed after the last line

    const reference::Run expected = reference::run(text);
    std::string got;
    const auto stop = stop_of([&] {
      const tarvik::Report r = tarvik::make_report(text);
      got = std::string(r.census.view()) + std::string(r.paths.view());
    });
    if (expected.report) {
      ASSERT_FALSE(stop) << list.size() << " values stopped with " << stop->message;
      ASSERT_EQ(got, *expected.report);
      ++seen["report"];
    } else {
      ASSERT_TRUE(stop) << list.size() << " values returned " << got;
      ASSERT_EQ(show(*stop), show(*expected.stop));
      ++seen[tarvik::check_name(expected.stop->check)];
    }
  }
  EXPECT_GE(seen["report"], 10);
  for (const Check check : {Check::read_empty, Check::read_invalid_digit, Check::read_overflow, Check::census_step})
    EXPECT_GE(seen[tarvik::check_name(check)], 3) << tarvik::check_name(check);
}

}  // namespace
