// The run over one list text: read it, sort it, answer both questions and print the two report
// lines. Nothing is printed until both answers and the product are in hand.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "rt/text.h"

namespace tarvik {

/// The environment variable that asks a fatal stop for a stack backtrace instead of a note.
inline constexpr const char* backtrace_variable = "TARVIK_BACKTRACE";

/// One report line; the longest, with three numbers of twenty digits, takes 85 bytes.
using ReportLine = rt::Text<128>;

/// The two report lines, each ending with a line feed.
struct Report {
  ReportLine census;
  ReportLine paths;
};

/// The census line for `counts`, with their product, or a stop when the product overflows.
ReportLine census_line(std::pair<std::uint64_t, std::uint64_t> counts);

/// The report for the list `input`, or a fatal stop.
Report make_report(std::string_view input);

/// The report for the values `folts` of a list, in any order, or a fatal stop: what the run does
/// once every line has read. Sorts `folts` in place, so that a caller who explains a stop finds the
/// values as the analyses saw them.
Report report_of(std::span<std::uint64_t> folts);

/// Prints the report for `input`, one write per line.
void report(std::string_view input);

}  // namespace tarvik
