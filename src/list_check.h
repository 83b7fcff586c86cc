// The build's check of the list it embeds: how the program's own run over the list ends, and,
// when that is not with the two report lines, why, line by line, in the form compilers use so
// that editors and terminals jump to the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/fatal.h"

namespace tarvik {

/// One diagnostic about a list: a warning, or a note that belongs to the warning before it.
struct Finding {
  bool note = false;         // Else a warning.
  std::uint64_t line = 0;    // From 1; 0 for the list as a whole.
  std::uint64_t column = 0;  // From 1, in bytes; 0 when no column applies.
  std::string text;
};

/// Why the run over a list ends the way it does, as the check works it out on its own.
struct Explanation {
  std::vector<Finding> findings;  // The first is the warning for the stop the run hits.
  std::string stop;               // The message the run stops with; empty when it completes.
};

/// A value of the list and the line it is written on.
struct Entry {
  std::uint64_t value;
  std::uint64_t line;
};

/// Steps of 1 and of 3 already walked below a chain's own values. The product of the counts can
/// only overflow for lists of more than 2^32 lines, which no test can hold: a test carries counts
/// in instead. The check itself always starts from none.
struct StepCounts {
  std::uint64_t ones = 0;
  std::uint64_t threes = 0;
};

/// The most lines that do not read which the check lists; the run stops at the first.
inline constexpr std::size_t listed_unreadable_lines = 10;

/// Explains the run over `text`: its first line that does not read, and any more up to the bound;
/// when every line reads, the first check of the chain that fails.
Explanation explain_list(std::string_view text);

/// Explains the run over the values of a list whose every line reads, in any order: the census's
/// checks, then the path count's, then the product's.
Explanation explain_chain(std::vector<Entry> entries, StepCounts carried = {});

/// How the program's own run over `text` ends: its stop, or none when it completes. The stop's
/// diagnostic is kept off standard error.
std::optional<rt::Stop> run_verdict(std::string_view text);

/// What the build prints for the list `text`, named `file`, whose run ends as `verdict` says:
/// nothing when it completes. Warnings are written as errors when `as_errors` is set. Where the
/// explanation and the verdict disagree, says so instead of explaining.
std::string check_output(std::string_view file, std::string_view text, const std::optional<rt::Stop>& verdict,
                         bool as_errors = false);

}  // namespace tarvik
