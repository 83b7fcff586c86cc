// Turning the list text into foltages: cutting it into lines and reading each as an unsigned
// 64-bit decimal. A line that does not read is a fatal stop naming the reader's caller.
#pragma once

#include <cstddef>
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
