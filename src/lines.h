// Turning the list text into foltages: cutting it into lines and reading each as an unsigned
// 64-bit decimal. A line that does not read is a fatal stop naming the reader's caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "rt/fatal.h"

namespace tarvik {

/// Calls `f` with each line of `text`: pieces cut at line feeds, a last piece only if not empty,
/// each without one trailing carriage return.
template <typename F>
void for_each_line(std::string_view text, F f) {
  // A plain scan: lines are short, and a call to memchr per line would cost more than it saves.
  const char* const end = text.data() + text.size();
  for (const char* start = text.data(); start != end;) {
    const char* stop = start;
    while (stop != end && *stop != '\n') ++stop;
    std::string_view line(start, static_cast<std::size_t>(stop - start));
    if (line.ends_with('\r')) line.remove_suffix(1);
    f(line);
    start = stop == end ? end : stop + 1;
  }
}

/// Reads `line` as a foltage: an optional '+', then ASCII digits only, with no trimming.
std::uint64_t read_foltage(std::string_view line, rt::Location where = rt::Location::here());

}  // namespace tarvik
