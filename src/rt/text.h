// A fixed-capacity text built without allocating, for the paths that must not allocate. What
// does not fit is cut and the cut is marked, but a line feed always fits, so that a cut line
// never runs into the next. Async-signal-safe: it only copies bytes within the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

/// Appended to a `Text`, ends the line; it fits however much was cut before it.
inline constexpr struct EndLine {
} end_line;

/// Replaces the last bytes kept when a text is cut.
inline constexpr std::string_view cut_mark = "...";

/// The most decimal digits of a 64-bit number: 2^64 - 1, 18446744073709551615, has 20.
inline constexpr std::size_t max_decimal_digits = 20;

/// Text of at most `Capacity` bytes; the last byte is kept for a line feed.
template <std::size_t Capacity>
struct Text {
  static_assert(Capacity > cut_mark.size() + 1, "no room to mark a cut");

  char data[Capacity];
  std::size_t size = 0;
  bool cut = false;  // Something did not fit; nothing but a line feed is appended after it.

  /// Appends `s`, cut to the room left.
  Text& operator<<(std::string_view s) {
    for (const char c : s) put(c);
    return *this;
  }

  /// Appends `n` in decimal.
  Text& operator<<(std::uint64_t n) {
    char digits[max_decimal_digits];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count != 0) put(digits[--count]);
    return *this;
  }

  /// Appends a line feed into the byte kept for it.
  Text& operator<<(EndLine) {
    if (size != Capacity) data[size++] = '\n';
    return *this;
  }

  std::string_view view() const { return {data, size}; }

 private:
  void put(char c) {
    if (cut) return;
    if (size + 1 < Capacity) {
      data[size++] = c;
      return;
    }
    cut = true;
    // Only the line feed's byte is left, or a line feed took it: the text is cut here, and a
    // cut within the line is marked over its last bytes.
    if (size + 1 == Capacity) cut_mark.copy(data + size - cut_mark.size(), cut_mark.size());
  }
};

}  // namespace rt
