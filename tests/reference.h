// A reference model of the whole run, written from the rules alone and kept apart from the
// shipped code: the literal algorithms, quadratic path count included, and the line reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reference {

/// The check that ended a run; tests map each to the location that the shipped code names.
enum class Check {
  parse,             // reading a line
  census_order,      // the census's subtraction (shared checked subtraction)
  census_step,       // a step outside 1 to 3
  census_increment,  // a step count passing 2^64 - 1
  census_key1,       // no one-step walked
  census_key3,       // no three-step walked
  census_last_step,  // the three-step count plus one
  paths_top,         // the top value (shared checked addition)
  paths_move,        // the move test's signed subtraction
  paths_sum,         // a pass's sum (shared checked addition)
  product,           // the product of the census pair
};

/// The check's name, for messages.
const char* name(Check check);

struct Stop {
  std::string message;
  Check check;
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
