// Writing to a file descriptor with write(2) alone, for output that must get out even when
// nothing else works. Async-signal-safe: no allocation, no stdio; `raw_write` preserves errno.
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

/// Why a write stopped short, if it did.
struct WriteError {
  int number = 0;             // The error number the system reported, or 0.
  bool took_nothing = false;  // The system took no byte of a non-empty write.

  bool failed() const { return number != 0 || took_nothing; }
  bool operator==(const WriteError&) const = default;
};

/// How writing a whole text ended: the bytes the system took, and why it took no more.
struct WriteResult {
  std::size_t taken = 0;
  WriteError error;
};

/// Writes all of `s` to `fd`, continuing after partial writes and retrying interrupted ones.
WriteResult write_all(int fd, std::string_view s);

/// Writes all of `s` to `fd`; errors are ignored, since nothing better can be done with a
/// diagnostic that cannot be written.
void raw_write(int fd, std::string_view s);

}  // namespace rt
