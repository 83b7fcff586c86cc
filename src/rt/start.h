// The start-up code: prepares the process, runs the program once and turns how it ended into
// the exit status, 0 after a normal return and 101 after a fatal stop.
#pragma once

#include <memory>
#include <type_traits>

namespace rt {

/// Exit status after a fatal stop.
inline constexpr int stopped_status = 101;

/// Prepares the process, runs `run(body)`, writes out standard output and returns the exit status.
/// `backtrace_variable` names the environment variable that asks a fatal stop for a backtrace.
int start(const char* backtrace_variable, void (*run)(void* body), void* body);

/// `start` for any callable `body` that takes nothing. It reaches start-up through a plain
/// pointer, so that start-up stays one compiled function, not one per program.
template <typename Body>
int start(const char* backtrace_variable, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return start(
      backtrace_variable, [](void* b) { (*static_cast<Callable*>(b))(); },
      const_cast<void*>(static_cast<const void*>(std::addressof(body))));
}

}  // namespace rt
