// The run over one list text: read it, sort it, answer both questions and print the two report
// lines. Nothing is printed until both answers and the product are in hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "rt/text.h"

namespace tarvik {

/// The environment variable that asks a fatal stop for a stack backtrace instead of a note.
inline constexpr const char* backtrace_variable = "TARVIK_BACKTRACE";

/// The words of the two report lines, around their numbers and before their line feeds.
inline constexpr std::string_view census_words[] = {"Counts : (", ", ", "), solution "};
inline constexpr std::string_view paths_words = "Number of paths possible : ";

/// The most digits of one 64-bit number, rt::max_decimal_digits. The two counts of the census line
/// have at most 21 between them, since their product is below 2^64: counts of i and j digits are at
/// least 10^(i-1) and 10^(j-1), whose product 10^(i+j-2) must stay below 2^64, near 1.8 * 10^19.
///   (1, 18446744073709551615) and (10, 1844674407370955161) have 21; 20 for the product
inline constexpr std::size_t number_digits = rt::max_decimal_digits;
inline constexpr std::size_t counts_digits = 21;

/// The longest report line with its line feed: the census line with counts of 21 digits between
/// them and a product of 20, 66 bytes; the paths line takes at most 48.
inline constexpr std::size_t longest_report_line =
    census_words[0].size() + census_words[1].size() + census_words[2].size() + counts_digits + number_digits + 1;
static_assert(longest_report_line >= paths_words.size() + number_digits + 1);

/// One report line, with room for the longest, so that no report line is ever cut.
using ReportLine = rt::Text<longest_report_line>;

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
