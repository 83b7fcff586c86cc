// Turning a stack overflow into a clear message and an abort, instead of a bare SIGSEGV.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

/// The alternate stack's size where a signal frame leaves the handler room enough.
inline constexpr std::size_t default_alternate_stack_size = 8192;

/// The stack the fault handler itself needs beside the kernel's signal frame.
inline constexpr std::size_t handler_room = 4096;

/// The alternate stack's size for signal frames of `frame` bytes (0 when the kernel does not say):
/// the default, or whole pages of `page` bytes holding the frame and the handler's room.
std::size_t alternate_stack_size(std::size_t frame, std::size_t page);

/// The stack's lowest address in the list read from `fd`, in the form of /proc/self/maps: the start
/// of the run of adjacent writable mappings that ends with the one named "[stack]", since
/// splitting the stack's mapping names only its top piece; 0 if the list names no stack or cannot
/// be read. Async-signal-safe: it reads through a buffer of `maps_chunk` bytes, across
/// which a line may run.
std::uintptr_t stack_bottom(int fd);

/// The buffer that `stack_bottom` reads through, small enough for the alternate stack.
inline constexpr std::size_t maps_chunk = 256;

/// Installs the fault handler for SIGSEGV and SIGBUS where they still have their default action,
/// and unblocks those signals.
void install_stack_overflow_handler();

}  // namespace rt
