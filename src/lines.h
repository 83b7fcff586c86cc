// Turning the list text into foltages: cutting it into lines and reading each as an unsigned
// 64-bit decimal. A line that does not read is a fatal stop naming the reader's caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/fatal.h"
#include "stops.h"

namespace tarvik {

/// The kinds of parse error, in the order the reader finds them.
enum class ParseKind : std::uint8_t { empty, invalid_digit, overflow };

/// The name that a parse error of `kind` is printed with: "Empty", "InvalidDigit", "Overflow".
[[gnu::visibility("hidden")]] std::string_view kind_name(ParseKind kind);

/// The check whose stop a parse error of `kind` is.
constexpr Check check_of(ParseKind kind) {
  return static_cast<Check>(static_cast<std::uint32_t>(Check::read_empty) + static_cast<std::uint32_t>(kind));
}
// The sum above holds only while both lists name the three kinds in one order.
static_assert(check_of(ParseKind::empty) == Check::read_empty &&
              check_of(ParseKind::invalid_digit) == Check::read_invalid_digit &&
              check_of(ParseKind::overflow) == Check::read_overflow);

/// Why a line does not read: the kind, and the column (from 1, in bytes of the line) of the byte
/// the reader fails at; after a lone '+', the column past it.
struct ParseFailure {
  ParseKind kind;
  std::size_t column;
};

/// Reads `line` as a foltage: an optional '+', then ASCII digits only, with no trimming. On a line
/// that does not read it calls `fail(ParseFailure)`, an action that never returns: the program's
/// stops the run, and the build's list check takes it as a finding.
template <typename Fail>
[[gnu::visibility("hidden")]] std::uint64_t read_value(std::string_view line, const Fail& fail) {
  const std::size_t sign = line.starts_with('+') ? 1 : 0;
  if (line.size() == sign) fail(ParseFailure{ParseKind::empty, sign + 1});
  std::uint64_t value = 0;
  for (std::size_t at = sign; at != line.size(); ++at) {
    // Compared as bytes: isdigit() is locale-dependent.
    const char c = line[at];
    if (c < '0' || c > '9') fail(ParseFailure{ParseKind::invalid_digit, at + 1});
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
      fail(ParseFailure{ParseKind::overflow, at + 1});
  }
  return value;
}

/// The program's action on a line that does not read: the fatal stop naming `where`, whose
/// identity holds the line's offset in the text.
struct StopReading {
  rt::Location where;
  std::uint64_t offset;

  [[noreturn]] void operator()(ParseFailure failure) const;
};

/// Reads `line` as a foltage, or stops the run naming `where`. Kept out of the dynamic symbol
/// table, where each name costs every start a little time: the program reads through `read_list`.
[[gnu::visibility("hidden")]] std::uint64_t read_foltage(std::string_view line,
                                                         rt::Location where = rt::Location::here());

/// A line of a text as the reader cuts it: its bytes without the line feed and without one
/// carriage return before it, and the offset at which the next line starts.
struct CutLine {
  std::string_view line;
  std::size_t next;
};

/// The line that starts at `start` of `text`, which must lie within it. Lines are the pieces cut
/// at line feeds, a last piece only if not empty.
[[gnu::visibility("hidden")]] CutLine cut_line(std::string_view text, std::size_t start);

/// The values that `read_list` reserves room for in `text`: one a line, a last line without its
/// line feed included. Kept out of the dynamic symbol table, as `read_foltage` is.
[[gnu::visibility("hidden")]] std::size_t values_to_reserve(std::string_view text);

/// Whether a vector holds `count` values. A text of more lines than that (2^28 short lines on a
/// 32-bit target) is an allocation that cannot be met: `read_list` ends the run with its message.
inline bool vector_holds(std::size_t count) { return count <= std::vector<std::uint64_t>().max_size(); }

/// Reads each line of `text` as a foltage, in order. Lines are the pieces cut at line feeds, a
/// last piece only if not empty, each without one trailing carriage return.
std::vector<std::uint64_t> read_list(std::string_view text, rt::Location where = rt::Location::here());

/// The bytes that `read_list` needs left from a line's start to read it a word at a time.
inline constexpr std::ptrdiff_t word_window = 16;

/// A line read a word at a time: its length without the line feed, 0 for a line left to the full
/// reader, and its value.
struct WordLine {
  std::size_t length = 0;
  std::uint64_t value = 0;
};

/// The word-at-a-time reading that `read_list` gives the line at `p` (`word_window` readable bytes):
/// 1 to 15 ASCII digits and a line feed, or length 0 for any other line. Kept out of the dynamic
/// symbol table: only tests call it, and each name there costs every start a little time in the
/// dynamic loader's lookups.
[[gnu::visibility("hidden")]] WordLine read_by_words(const char* p);

}  // namespace tarvik
