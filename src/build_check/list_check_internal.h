// The list check's inner steps, for its own tests: the explanation of any stop of the chain's
// walks, given directly. No list reaches some of those stops, so only this seam can show them.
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

}  // namespace tarvik
