// A fixed-capacity line of text built without allocating, for the paths that must not allocate.
// Everything here is async-signal-safe: it only copies bytes within the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

/// Text of at most `Capacity` bytes; what does not fit is dropped, never written past the end.
template <std::size_t Capacity>
struct Text {
  char data[Capacity];
  std::size_t size = 0;

  /// Appends `s`, truncated to the room left.
  Text& operator<<(std::string_view s) {
    for (char c : s) {
      if (size == Capacity) break;
      data[size++] = c;
    }
    return *this;
  }

  /// Appends `n` in decimal.
  Text& operator<<(std::uint64_t n) {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count != 0 && size != Capacity) data[size++] = digits[--count];
    return *this;
  }

  std::string_view view() const { return {data, size}; }
};

}  // namespace rt
