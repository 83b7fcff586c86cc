// The analyses and the line reader over valid chains of 10^2 to 10^6 values, against the cost of
// copying and sorting the same values; and the reader over lines of fifteen digits. Run
// bench/ratios.sh for the ratios that matter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chain.h"
#include "lines.h"

namespace {

using List = std::vector<std::uint64_t>;

enum class Shape { threes, alternating, shuffled };

// Chains of all three-steps, or of one-steps and three-steps taking turns, in order or shuffled
// (the path count then sorts its own copy).
List chain(std::int64_t n, Shape shape) {
  List list;
  std::uint64_t v = 0;
  for (std::int64_t i = 0; i < n; ++i) list.push_back(v += (shape != Shape::threes && i % 2 == 0) ? 1u : 3u);
  if (shape == Shape::shuffled) std::shuffle(list.begin(), list.end(), std::mt19937_64(42));
  return list;
}

std::string text_of(const List& list) {
  std::string text;
  for (const auto v : list) text += std::to_string(v) + "\n";
  return text;
}

void BM_CopySort(benchmark::State& state, Shape shape) {
  const List list = chain(state.range(0), shape);
  for (auto _ : state) {
    List copy(list.begin(), list.end());
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SolvePart1(benchmark::State& state) {
  const List list = chain(state.range(0), Shape::alternating);  // All three-steps have no one-step: the census stops.
  for (auto _ : state) benchmark::DoNotOptimize(tarvik::solve_part1(list));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SolvePart2(benchmark::State& state, Shape shape) {
  const List list = chain(state.range(0), shape);
  for (auto _ : state) benchmark::DoNotOptimize(tarvik::solve_part2(list));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadLines(benchmark::State& state, Shape shape) {
  const std::string text = text_of(chain(state.range(0), shape));
  for (auto _ : state) benchmark::DoNotOptimize(tarvik::read_list(text).data());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Lines of 15 digits, the longest that the reader takes a word at a time.
void BM_ReadFifteenDigitLines(benchmark::State& state) {
  std::mt19937_64 rng(15);
  List list;
  for (std::int64_t i = 0; i < state.range(0); ++i) list.push_back(100000000000000 + rng() % 900000000000000);
  const std::string text = text_of(list);
  for (auto _ : state) benchmark::DoNotOptimize(tarvik::read_list(text).data());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_CopySort, threes, Shape::threes)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_CopySort, alternating, Shape::alternating)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_CopySort, shuffled, Shape::shuffled)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_SolvePart1)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_SolvePart2, threes, Shape::threes)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_SolvePart2, alternating, Shape::alternating)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_SolvePart2, shuffled, Shape::shuffled)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_ReadLines, threes, Shape::threes)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK_CAPTURE(BM_ReadLines, alternating, Shape::alternating)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_ReadFifteenDigitLines)->RangeMultiplier(10)->Range(100, 1000000);

BENCHMARK_MAIN();
