// tarvik_phases: the run's own steps on a list file, each timed on its own as the run takes them
// (the reading, the sort, the census, the path count), best of 30 rounds, so that bench/phases.sh
// can say where the time of a whole run goes.
// Usage: tarvik_phases LIST-FILE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chain.h"
#include "lines.h"
#include "sort.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point& from) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - from).count();
  from = now;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIST-FILE\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  constexpr int phases = 4;
  const char* const names[phases] = {"reading", "sorting", "census", "path count"};
  double best[phases] = {1e9, 1e9, 1e9, 1e9};
  std::uint64_t answers = 0;  // Kept, so that no step is optimised away.
  for (int round = 0; round != 30; ++round) {
    Clock::time_point at = Clock::now();
    std::vector<std::uint64_t> folts = tarvik::read_list(text);
    best[0] = std::min(best[0], ms_since(at));
    tarvik::sort_ascending(folts);
    best[1] = std::min(best[1], ms_since(at));
    answers += tarvik::solve_part1(folts).first;
    best[2] = std::min(best[2], ms_since(at));
    answers += tarvik::solve_part2(folts);
    best[3] = std::min(best[3], ms_since(at));
  }
  for (int i = 0; i != phases; ++i) std::printf("%-12s %6.2f ms\n", names[i], best[i]);
  return answers == 0 ? 1 : 0;
}
