// Turning the list text into foltages: cutting it into lines and reading each as an unsigned
// 64-bit decimal. A line that does not read is a fatal stop naming the reader's caller.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/fatal.h"

namespace tarvik {

/// Reads `line` as a foltage: an optional '+', then ASCII digits only, with no trimming.
std::uint64_t read_foltage(std::string_view line, rt::Location where = rt::Location::here());

/// Reads each line of `text` as a foltage, in order. Lines are the pieces cut at line feeds, a
/// last piece only if not empty, each without one trailing carriage return.
std::vector<std::uint64_t> read_list(std::string_view text, rt::Location where = rt::Location::here());

}  // namespace tarvik
