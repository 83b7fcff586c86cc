// A reference model of the whole run, written from the rules alone and kept apart from the
// shipped code: the literal algorithms, quadratic path count included, and the line reader. It
// shares only the names of the checks with the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stops.h"

namespace reference {

/// A stop as the model works it out: its message, and the identity the program would give it,
/// the check by the program's name for it and the position in its walk. Only the names of the
/// checks are the program's; which one stops a run, and where, the model decides on its own.
struct Stop {
  std::string message;
  tarvik::Check check;
  std::uint64_t at = 0;
  bool operator==(const Stop&) const = default;
};

/// How something ended: a value, or the stop that ended it.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::optional<Stop> stop;
};

Outcome<std::uint64_t> read_line(std::string_view line);
std::vector<std::string> split(std::string_view text);
Outcome<std::pair<std::uint64_t, std::uint64_t>> census(const std::vector<std::uint64_t>& sorted);
Outcome<std::uint64_t> paths(const std::vector<std::uint64_t>& folts);

/// The whole run on `text`: the exact standard output, or the stop.
struct Run {
  std::optional<std::string> report;
  std::optional<Stop> stop;
};
Run run(std::string_view text);

}  // namespace reference
