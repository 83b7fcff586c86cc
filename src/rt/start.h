// The start-up code: prepares the process, runs the program once and turns how it ended into
// the exit status, 0 after a normal return and 101 after a fatal stop.
#pragma once

namespace rt {

/// Exit status after a fatal stop.
inline constexpr int stopped_status = 101;

/// Prepares the process, runs `body`, writes out standard output and returns the exit status.
/// `backtrace_variable` names the environment variable that asks a fatal stop for a backtrace.
int start(const char* backtrace_variable, void (*body)());

}  // namespace rt
