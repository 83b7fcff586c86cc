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

/// What a fatal stop throws once its diagnostic is out; only the start-up code catches it.
struct Stop {
  Location where;
  Text<256> text;  // The message, kept without allocating so tests can read it back.

  std::string_view message() const { return text.view(); }
};

/// Writes the diagnostic for `message` followed by `detail`, failed at `where`, and unwinds.
[[noreturn]] void panic(Location where, std::string_view message, std::string_view detail = {});

/// Returns `*found`, or stops the run when a lookup that must find a value found none.
template <typename T>
T& unwrap(T* found, Location where = Location::here()) {
  if (found == nullptr) panic(where, "called `Option::unwrap()` on a `None` value");
  return *found;
}

/// Names the environment variable that asks a fatal stop for a stack backtrace (a string that
/// lives for the whole run); until it is named, a stop writes neither a backtrace nor the note.
void name_backtrace_variable(const char* name);

}  // namespace rt
