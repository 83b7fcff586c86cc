#include "lines.h"

#include "rt/text.h"

namespace tarvik {
namespace {

[[noreturn]] void parse_error(rt::Location where, std::string_view kind) {
  rt::Text<64> detail;
  detail << "ParseIntError { kind: " << kind << " }";
  rt::panic(where, "called `Result::unwrap()` on an `Err` value: ", detail.view());
}

}  // namespace

std::uint64_t read_foltage(std::string_view line, rt::Location where) {
  if (line.starts_with('+')) line.remove_prefix(1);
  if (line.empty()) parse_error(where, "Empty");
  std::uint64_t value = 0;
  for (const char c : line) {
    // Compared as bytes: isdigit() is locale-dependent.
    if (c < '0' || c > '9') parse_error(where, "InvalidDigit");
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
      parse_error(where, "Overflow");
  }
  return value;
}

}  // namespace tarvik
