// The start-up code: prepares the process, runs the program once and turns how it ended into
// the exit status, 0 after a normal return and 101 after a fatal stop.
#pragma once

namespace rt {

/// Exit status after a fatal stop.
inline constexpr int stopped_status = 101;

/// Prepares the process, runs `body`, writes out standard output and returns the exit status.
int start(void (*body)());

}  // namespace rt
