// The list check's inner steps, for its own tests: the explanation of any stop of the chain's
// walks, given directly, and the build's output with an explanation that may fail. No list
// reaches some of those stops, and no memory limit fails the explanation alone reliably, so only
// these seams can show them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list_check.h"
#include "stops.h"

namespace tarvik {

/// A check's name, for the checker's own error, which tells two stops with one message apart.
std::string check_name(Check check);

/// The findings that explain the stop `id` of the walks over the list `text`, whose every line
/// reads, with its values `sorted` ascending; `counts` are the census's, for the product's stop.
/// The first finding, at `level`, names the line where the run stops.
std::vector<Finding> explain_chain_stop(std::string_view text, std::span<const std::uint64_t> sorted, rt::StopId id,
                                        std::pair<std::uint64_t, std::uint64_t> counts, Level level);

/// Makes the build's output for a list from its verdict, as `check_output` does.
using Explain = std::string (*)(std::string_view file, std::string_view text, const Verdict& verdict, bool as_errors);

/// What the build prints for the list `text`, named `file`, whose run ends as `verdict` says: the
/// output of `explain`, or, where it runs out of memory, the verdict alone.
std::string build_output(std::string_view file, std::string_view text, const Verdict& verdict, bool as_errors,
                         Explain explain = check_output);

}  // namespace tarvik
