#include "lines.h"

#include <algorithm>

#include "rt/text.h"

namespace tarvik {
namespace {

[[noreturn]] void parse_error(rt::Location where, std::string_view kind) {
  rt::Text<64> detail;
  detail << "ParseIntError { kind: " << kind << " }";
  rt::panic(where, "called `Result::unwrap()` on an `Err` value: ", detail.view());
}

// Compared as bytes: isdigit() is locale-dependent.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Nineteen decimal digits always fit in 64 bits.
constexpr std::ptrdiff_t safe_digits = 19;

}  // namespace

std::uint64_t read_foltage(std::string_view line, rt::Location where) {
  if (line.starts_with('+')) line.remove_prefix(1);
  if (line.empty()) parse_error(where, "Empty");
  std::uint64_t value = 0;
  for (const char c : line) {
    if (!is_digit(c)) parse_error(where, "InvalidDigit");
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
      parse_error(where, "Overflow");
  }
  return value;
}

std::vector<std::uint64_t> read_list(std::string_view text, rt::Location where) {
  std::vector<std::uint64_t> folts;
  // Counted exactly rather than bounded: a bound would reserve address space several times the
  // list for short lines, which a limit on the address space may refuse.
  folts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  const char* const end = text.data() + text.size();
  for (const char* start = text.data(); start != end;) {
    // The common line, a few digits up to its line feed, is read by the scan that finds its end.
    const char* const limit = end - start > safe_digits ? start + safe_digits : end;
    const char* stop = start;
    std::uint64_t value = 0;
    for (; stop != limit && is_digit(*stop); ++stop) value = value * 10 + static_cast<unsigned char>(*stop - '0');
    if (stop == start || (stop != end && *stop != '\n')) {
      // Any other line is cut out whole and read by the full reader, which knows every error.
      while (stop != end && *stop != '\n') ++stop;
      std::string_view line(start, static_cast<std::size_t>(stop - start));
      if (line.ends_with('\r')) line.remove_suffix(1);
      value = read_foltage(line, where);
    }
    folts.push_back(value);
    start = stop == end ? end : stop + 1;
  }
  return folts;
}

}  // namespace tarvik
