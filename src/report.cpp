#include "report.h"

#include <cstdint>
#include <vector>

#include "chain.h"
#include "lines.h"
#include "rt/checked.h"
#include "rt/stdout.h"
#include "sort.h"

namespace tarvik {

ReportLine census_line(std::pair<std::uint64_t, std::uint64_t> counts) {
  const std::uint64_t product = rt::mul_at(tag<Check::product>, counts.first, counts.second);
  return ReportLine{} << census_words[0] << counts.first << census_words[1] << counts.second << census_words[2]
                      << product << rt::end_line;
}

Report make_report(std::string_view input) {
  std::vector<std::uint64_t> folts = read_list(input);
  return report_of(folts);
}

Report report_of(std::span<std::uint64_t> folts) {
  sort_ascending(folts);

  const auto counts = solve_part1(folts);
  const std::uint64_t counts2 = solve_part2(folts);

  Report r{census_line(counts), {}};
  r.paths << paths_words << counts2 << rt::end_line;
  return r;
}

void report(std::string_view input) {
  const Report r = make_report(input);
  rt::print(r.census.view());
  rt::print(r.paths.view());
}

}  // namespace tarvik
