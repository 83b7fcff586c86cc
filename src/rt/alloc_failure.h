// How the process ends when memory cannot be had: one message on standard error, with no line
// feed after it, then abort, at once. Nothing unwinds and standard output is not written out:
// with memory gone, nothing else is safe to run.
#pragma once

#include <cstddef>

#include "text.h"

namespace rt {

/// Room for the longer message: two numbers of up to 20 digits and the words around them.
inline constexpr std::size_t allocation_message_capacity = 96;

/// The message for an unmet request of `count` elements of `size` bytes each: in bytes wherever
/// they fit a size_t, else by its two factors.
Text<allocation_message_capacity> allocation_failure_message(std::size_t count, std::size_t size);

/// Ends the process for an unmet request of `size` bytes.
[[noreturn]] void allocation_failed(std::size_t size);

/// Ends the process for an unmet request of `count` elements of `size` bytes each, a block too
/// large for any container to ask for. The size is named in bytes wherever it fits a size_t; a
/// product past it is named by its two factors, "memory allocation of COUNT elements of SIZE
/// bytes failed", since no size in bytes could be written.
[[noreturn]] void allocation_failed(std::size_t count, std::size_t size);

}  // namespace rt
