// Turning a stack overflow into a clear message and an abort, instead of a bare SIGSEGV.
#pragma once

namespace rt {

/// Installs the fault handler for SIGSEGV and SIGBUS where they still have their default action;
/// `argc` and `argv` are those the kernel passed to the process.
void install_stack_overflow_handler(int argc, char* const* argv);

}  // namespace rt
