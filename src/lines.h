// Turning the list text into foltages: cutting it into lines and reading each as an unsigned
// 64-bit decimal. What happens at a line that does not read is the caller's action: the
// program's stops the run, and the build's list check records the line and goes on.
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

/// A line of a text as the reader cuts it: its bytes without the line feed and without one
/// carriage return before it; the offset of its line feed (the text's size for a last line
/// without one), where the line's own text ends; and the offset at which the next line starts.
struct CutLine {
  std::string_view line;
  std::size_t end;
  std::size_t next;
};

/// A line of a list that does not read, as the list reader meets it: why, its number from 0
/// among the list's lines, the offset in the text at which it starts, and the line as cut.
struct UnreadLine {
  ParseFailure failure;
  std::uint64_t index;
  std::size_t offset;
  CutLine cut;
};

/// A list of more lines than a vector holds: `lines` values is a request that cannot be met.
struct TooManyLines {
  std::size_t lines;
};

/// The program's action where the list reader fails. A line that does not read stops the run at
/// `where`, with the line's offset as the stop's position; a list too long for a vector ends the
/// process with the message and abort of any allocation that cannot be met.
struct StopReading {
  [[noreturn]] std::uint64_t operator()(const UnreadLine& line, rt::Location where) const;
  [[noreturn]] void operator()(TooManyLines too_many, rt::Location where) const;
};

/// Reads each line of `text` as a foltage, in order. Lines are the pieces cut at line feeds, a last
/// piece only if not empty, each without one trailing carriage return. At a line that does not
/// read, `fail(UnreadLine, where)` gives the value to go on with, or stops; at a list too long for
/// a vector, `fail(TooManyLines, where)` is called before any line is read, and nothing is read
/// when it returns. Compiled for the program's action and for the list check's
/// (`RecordUnreadable`, in lines_internal.h).
template <typename Fail = StopReading>
std::vector<std::uint64_t> read_list(std::string_view text, const Fail& fail = {},
                                     rt::Location where = rt::Location::here());

extern template std::vector<std::uint64_t> read_list(std::string_view text, const StopReading& fail,
                                                     rt::Location where);

}  // namespace tarvik
