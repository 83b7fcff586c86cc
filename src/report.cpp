#include "report.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chain.h"
#include "lines.h"
#include "rt/checked.h"
#include "rt/stdout.h"
#include "sort.h"

namespace tarvik {

Report make_report(std::string_view input) {
  std::vector<std::uint64_t> folts;
  folts.reserve(static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
  for_each_line(input, [&](std::string_view line) { folts.push_back(read_foltage(line)); });
  sort_ascending(folts);

  const auto counts = solve_part1(folts);
  const std::uint64_t counts2 = solve_part2(folts);
  const std::uint64_t product = rt::mul_at(counts.first, counts.second);

  Report r;
  r.census << "Counts : (" << counts.first << ", " << counts.second << "), solution " << product << "\n";
  r.paths << "Number of paths possible : " << counts2 << "\n";
  return r;
}

void report(std::string_view input) {
  const Report r = make_report(input);
  rt::print(r.census.view());
  rt::print(r.paths.view());
}

}  // namespace tarvik
