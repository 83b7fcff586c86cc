// The reader's inner steps, for the build's list check and the tests: the reader of one line,
// the cutting of lines, the word-at-a-time reading and its bounds, and the action that records
// lines that do not read and goes on. The program itself reads through `read_list` alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lines.h"

namespace tarvik {

/// Reads `line` as a foltage: an optional '+', then ASCII digits only, with no trimming. On a line
/// that does not read, the value is what `fail(ParseFailure)` returns, if it returns at all.
template <typename Fail>
[[gnu::visibility("hidden")]] std::uint64_t read_value(std::string_view line, const Fail& fail) {
  const std::size_t sign = line.starts_with('+') ? 1 : 0;
  if (line.size() == sign) return fail(ParseFailure{ParseKind::empty, sign + 1});
  std::uint64_t value = 0;
  for (std::size_t at = sign; at != line.size(); ++at) {
    // Compared as bytes: isdigit() is locale-dependent.
    const char c = line[at];
    if (c < '0' || c > '9') return fail(ParseFailure{ParseKind::invalid_digit, at + 1});
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
      return fail(ParseFailure{ParseKind::overflow, at + 1});
  }
  return value;
}

/// Reads `line` on its own as a foltage, or stops the run naming `where`. A line read on its own
/// is the whole of its text, so the stop's position, the line's offset, is 0.
[[gnu::visibility("hidden")]] std::uint64_t read_foltage(std::string_view line,
                                                         rt::Location where = rt::Location::here());

/// The line that starts at `start` of `text`, which must lie within it. Lines are the pieces cut
/// at line feeds, a last piece only if not empty.
[[gnu::visibility("hidden")]] CutLine cut_line(std::string_view text, std::size_t start);

/// Whether a vector holds `count` values. A text of more lines than that (2^28 short lines on a
/// 32-bit target) is an allocation that cannot be met.
inline bool vector_holds(std::size_t count) { return count <= std::vector<std::uint64_t>().max_size(); }

/// The bytes that `read_list` needs left from a line's start to read it a word at a time.
inline constexpr std::ptrdiff_t word_window = 16;

/// A line read a word at a time: its length without the line feed, 0 for a line left to the full
/// reader, and its value.
struct WordLine {
  std::size_t length = 0;
  std::uint64_t value = 0;
};

/// The word-at-a-time reading that `read_list` gives the line at `p` (`word_window` readable
/// bytes): 1 to 15 ASCII digits and a line feed, or length 0 for any other line.
[[gnu::visibility("hidden")]] WordLine read_words(const char* p);

/// The lines of a list that do not read, as `RecordUnreadable` finds them: how many, the first
/// of them, and, for a list too long for a vector, its lines (it was then not read at all).
struct Unreadable {
  std::uint64_t count = 0;
  std::vector<UnreadLine> first;
  std::optional<std::size_t> too_many;
};

/// The list check's action where the list reader fails: each line that does not read is counted
/// in `into`, the first `keep` of them kept, and read as 0, so that the reading goes on. Hidden,
/// and so is the reader compiled for it: the program never calls either, and what the dynamic
/// symbol table names stays in the program.
struct [[gnu::visibility("hidden")]] RecordUnreadable {
  Unreadable* into;
  std::size_t keep;

  std::uint64_t operator()(const UnreadLine& line, rt::Location where) const;
  void operator()(TooManyLines too_many, rt::Location where) const;
};

extern template std::vector<std::uint64_t> read_list(std::string_view text, const RecordUnreadable& fail,
                                                     rt::Location where);

}  // namespace tarvik
