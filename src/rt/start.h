// The start-up code: prepares the process, runs the program once and turns how it ended into
// the exit status, 0 after a normal return and 101 after a fatal stop.
#pragma once

namespace rt {

/// Exit status after a fatal stop.
inline constexpr int stopped_status = 101;

/// Prepares the process, runs `run(body)`, writes out standard output and returns the exit status.
/// `backtrace_variable` names the environment variable that asks a fatal stop for a backtrace.
int start(const char* backtrace_variable, void (*run)(void* body), void* body);

/// `start` for any callable `body` that takes nothing, a plain function included. It reaches
/// start-up through a plain pointer, so that start-up stays one compiled function, not one per
/// program.
template <typename Body>
int start(const char* backtrace_variable, Body&& body) {
  // A local object that calls `body`: its address is an object pointer, whatever `body` is.
  const auto call = [&body] { body(); };
  using Call = decltype(call);
  return start(
      backtrace_variable, [](void* c) { (*static_cast<const Call*>(c))(); },
      const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace rt
