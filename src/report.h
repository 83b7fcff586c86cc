// The run over one list text: read it, sort it, answer both questions and print the two report
// lines. Nothing is printed until both answers and the product are in hand.
#pragma once

#include <string_view>

#include "rt/text.h"

namespace tarvik {

/// The two report lines, each ending with a line feed.
struct Report {
  rt::Text<128> census;
  rt::Text<128> paths;
};

/// The report for the list `input`, or a fatal stop.
Report make_report(std::string_view input);

/// Prints the report for `input`, one write per line.
void report(std::string_view input);

}  // namespace tarvik
