// Runs code that may end in a fatal stop and reports how it ended, with standard error silenced.
#pragma once

#include <optional>
#include <string>

#include "build_check/silenced.h"
#include "rt/fatal.h"

namespace testing_support {

/// A fatal stop as tests see it: the message, the location as "file:line:column", and the
/// identity, which says which check stopped the run and where in its walk.
struct Stopped {
  std::string message;
  std::string where;
  rt::StopId id;
};

inline std::string to_string(rt::Location at) {
  return std::string(at.file) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

/// The stop that `f()` ended in, or nothing when it returned.
template <typename F>
std::optional<Stopped> stop_of(F&& f) {
  const tarvik::Silenced silenced;
  try {
    f();
  } catch (const rt::Stop& stop) {
    return Stopped{std::string(stop.message()), to_string(stop.where), stop.id};
  }
  return std::nullopt;
}

/// The location named by the stop of `f()`, which must stop.
template <typename F>
std::string where_stops(F&& f) {
  const auto stop = stop_of(f);
  return stop ? stop->where : "(did not stop)";
}

}  // namespace testing_support
