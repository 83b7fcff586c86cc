// Writing to a file descriptor with write(2) alone, for output that must get out even when
// nothing else works. Async-signal-safe: no allocation, no stdio, errno is preserved.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace rt {

/// Calls `f` until it fails with something other than EINTR.
template <typename F>
auto retry_on_eintr(F f) -> decltype(f()) {
  decltype(f()) result;
  do {
    result = f();
  } while (result == -1 && errno == EINTR);
  return result;
}

/// Writes all of `s` to `fd`, continuing after partial writes; errors are ignored.
void raw_write(int fd, std::string_view s);

}  // namespace rt
