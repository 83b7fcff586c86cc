// The fatal stop: the one way this program fails. It writes a diagnostic with write(2) before
// anything else can fail, then unwinds to the start-up code, which ends the process with 101.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

#include "text.h"

namespace rt {

/// A place in the sources, as a repository-relative path with line and column. The column of a
/// call differs by compiler: g++ names its opening parenthesis, clang the start of the callee.
struct Location {
  const char* file;
  std::uint32_t line;
  std::uint32_t column;

  /// The caller's location when used as a default argument, else the location of the call.
#if __has_builtin(__builtin_COLUMN)
  static constexpr Location here(const char* file = __builtin_FILE(), std::uint32_t line = __builtin_LINE(),
                                 std::uint32_t column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#else
  // g++ 12 has no __builtin_COLUMN, and clang 14 has no std::source_location with this library.
  static constexpr Location here(std::source_location at = std::source_location::current()) {
    return {at.file_name(), at.line(), at.column()};
  }
#endif
};

/// Which check stopped the run, and where in its walk, for a tool that explains the stop: two
/// checks may print the same message at the same place. Never printed; the runtime carries the
/// numbers without knowing what they name, and 0 names no check.
struct StopId {
  std::uint32_t check = 0;
  std::uint64_t at = 0;

  bool operator==(const StopId&) const = default;
};

/// Names the check `Check` where a check is written, at no cost to the code that passes it: an
/// empty argument, and the number becomes part of the stop's own function.
template <std::uint32_t Check>
struct CheckTag {};

/// What a fatal stop throws once its diagnostic is out; only the start-up code catches it.
struct Stop {
  Location where;
  Text<256> text;  // The message, kept without allocating so tests can read it back.
  StopId id;       // Set by the check, and the position by the walk that the stop leaves.

  std::string_view message() const { return text.view(); }
};

/// Writes the diagnostic for `message` followed by `detail`, failed at `where`, and unwinds with
/// the identity `id`.
[[noreturn]] void panic(Location where, std::string_view message, std::string_view detail = {}, StopId id = {});

/// `panic` for the check `Check`, with no detail: a function of its own for each check, so that
/// the code of the check sets up no more for its stop than it would without an identity. Kept out
/// of the dynamic symbol table, where each name costs every start a little time in the dynamic
/// loader.
template <std::uint32_t Check>
[[noreturn, gnu::noinline, gnu::visibility("hidden")]] void panic(CheckTag<Check> /*check*/, Location where,
                                                                  std::string_view message) {
  panic(where, message, {}, StopId{Check, 0});
}

/// The message of a lookup that must find a value and finds none.
inline constexpr const char* none_found = "called `Option::unwrap()` on a `None` value";

/// Returns `*found`, or stops the run with the check `check` when a lookup that must find a value
/// found none.
template <std::uint32_t Check, typename T>
T& unwrap(CheckTag<Check> check, T* found, Location where = Location::here()) {
  if (found == nullptr) panic(check, where, none_found);
  return *found;
}

/// Names the environment variable that asks a fatal stop for a stack backtrace (a string that
/// lives for the whole run); until it is named, a stop writes neither a backtrace nor the note.
void name_backtrace_variable(const char* name);

}  // namespace rt
