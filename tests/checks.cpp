/*
 * Runs the shipped code on one failing input per check and keeps where each stop occurred, so
 * tests can look locations up by check.
 */
#include "checks.h"

#include <map>
#include <numeric>
#include <vector>

#include "chain.h"
#include "report.h"

namespace testing_support {
namespace {

using reference::Check;
using List = std::vector<std::uint64_t>;

std::map<Check, std::string> learn() {
  // Going up in steps of one to three, the ways to reach 73 still fit in 64 bits; those to reach
  // 74 overflow.
  List one_to_74(74);
  std::iota(one_to_74.begin(), one_to_74.end(), 1);
  return {
      {Check::parse, where_stops([] { tarvik::make_report("x\n"); })},
      {Check::census_order, where_stops([] {
         // 1 and 4 are valid steps, so the stop comes from the 2 that follows 4.
         tarvik::solve_part1(List{1, 4, 2});
       })},
      {Check::census_step, where_stops([] { tarvik::solve_part1(List{4}); })},
      {Check::census_key1, where_stops([] { tarvik::solve_part1(List{3}); })},
      {Check::census_key3, where_stops([] { tarvik::solve_part1(List{1}); })},
      {Check::paths_top, where_stops([] { tarvik::solve_part2(List{UINT64_MAX}); })},
      {Check::paths_move, where_stops([] { tarvik::solve_part2(List{tarvik::sign_bit}); })},
      {Check::paths_sum, where_stops([&] { tarvik::solve_part2(one_to_74); })},
  };
}

}  // namespace

std::string location_of(Check check) {
  // Learnt on the first call only; later calls just search the map.
  static const std::map<Check, std::string> known = learn();
  const auto it = known.find(check);
  return it == known.end() ? "" : it->second;
}

}  // namespace testing_support
