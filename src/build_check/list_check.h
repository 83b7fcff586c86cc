// The build's check of the list it embeds: how the program's own run over the list ends, and,
// when that is not with the two report lines, why, line by line, in the form compilers use so
// that editors and terminals jump to the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "rt/fatal.h"

namespace tarvik {

/// How much a finding weighs, as compilers rank their diagnostics.
enum class Level { note, warning, error };

/// A value that a finding cites, and the line that holds it: 0 for the chain's start, the 0 below
/// every value, which no line holds.
struct Cited {
  std::uint64_t value = 0;
  std::uint64_t line = 0;
};

/// One diagnostic about a list: what it says, where, and the values of the list that it cites.
/// In `text`, "{N}" stands for `cites[N]` written with its line ("2 on line 4", or "0, where the
/// chain starts,") and "{Nv}" for its value alone, as `message` writes them.
struct Finding {
  Level level = Level::warning;
  std::uint64_t line = 0;    // From 1; 0 for the list as a whole.
  std::uint64_t column = 0;  // From 1, in bytes; 0 when no column applies.
  std::string text;
  std::vector<Cited> cites;
};

/// What `finding` says, its cited values written out.
std::string message(const Finding& finding);

/// Why the run over a list ends the way it does: the stop that the check works out on its own,
/// none when the run completes, and the findings that explain it, in the order they are shown.
struct Explanation {
  rt::StopId explained;
  std::vector<Finding> findings;
};

/// The most lines that do not read which the check lists; the run stops at the first.
inline constexpr std::size_t listed_unreadable_lines = 10;

/// A line of a list that does not read: its number from 1, the offset in the text at which it
/// starts, and why, as the reader found it.
struct UnreadableLine {
  std::uint64_t line = 0;
  std::size_t offset = 0;
  ParseFailure failure{};
};

/// The lines of a list that do not read: how many, the first `listed_unreadable_lines` of them,
/// and, for a list of more lines than a vector holds, its lines (it was then not read at all).
struct UnreadableLines {
  std::uint64_t count = 0;
  std::vector<UnreadableLine> first;
  std::optional<std::size_t> too_many;
};

/// How the program's own run over a list ends, and what the check's one reading of the list,
/// with the program's own reader, found on the way.
struct Verdict {
  std::optional<rt::Stop> stop;  // None when the run completes, or aborts.
  std::string aborts;            // Where the run aborts instead, as a list too long for a vector makes it: its message.
  std::vector<std::uint64_t> values;  // Sorted, as the walks left them; none when a line does not read.
  UnreadableLines unreadable;         // The lines that do not read.
};

/// How the program's own run over `text` ends: the stop of its reader or of its walks, the abort
/// of a list of more lines than a vector holds, or neither. The stop's diagnostic is kept off
/// standard error. Throws std::bad_alloc where the check has not the memory to run it.
Verdict run_verdict(std::string_view text);

/// Explains the run over `text` that ends as `verdict` says, the stop's own warning at `level`
/// and the note that names the run's stop after it.
Explanation explain_list(std::string_view text, const Verdict& verdict, Level level = Level::warning);

/// The findings about the list `text`, named `file`, in the compilers' form: the text is read once
/// for all of them, whatever their number. `file` here and below is printed as it is given: the
/// build hands over the name already escaped as every diagnostic shows it.
std::string render(std::string_view file, std::string_view text, const std::vector<Finding>& findings);

/// What the build prints for the list `text`, named `file`, whose run ends as `verdict` says:
/// nothing when it completes. Warnings are written as errors when `as_errors` is set. Where the
/// explanation and the verdict name different stops, says so instead of explaining.
std::string check_output(std::string_view file, std::string_view text, const Verdict& verdict, bool as_errors = false);

/// How `stop` reads in the check's words: "panicked at 'MESSAGE', FILE:LINE:COLUMN".
std::string panicked_at(const rt::Stop& stop);

/// What the build prints for the list named `file` whose run ends in `stop` when the explanation
/// cannot be made: the run's stop alone, which still fails the build when `as_errors` is set.
std::string verdict_output(std::string_view file, const rt::Stop& stop, bool as_errors);

}  // namespace tarvik
