// Where the shipped code's stops name each check of the reference model, learnt by tripping
// each check once with an input known to reach it.
#pragma once

#include <optional>
#include <string>

#include "reference.h"
#include "stop.h"

namespace testing_support {

/// The location that the shipped code names for `check`; empty for checks no input can reach.
std::string location_of(reference::Check check);

/// The reference stop as the shipped code would report it.
inline Stopped as_shipped(const reference::Stop& stop) { return {stop.message, location_of(stop.check)}; }

}  // namespace testing_support
