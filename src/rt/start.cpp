#include "rt/start.h"

#include <csignal>

#include "rt/fatal.h"
#include "rt/signals.h"
#include "rt/stdout.h"
#include "rt/thread.h"

namespace rt {
namespace {

std::span<char* const> stored_arguments;

void ignore_broken_pipe() {
  // A write to a pipe whose reader has gone should fail, not kill the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int start(int argc, char** argv, void (*body)()) {
  stored_arguments = {argv, static_cast<std::size_t>(argc)};
  ignore_broken_pipe();
  install_stack_overflow_handler(argc, argv);
  name_thread("main");
  try {
    body();
    finish(standard_output());
    return 0;
  } catch (const Stop&) {
    // The diagnostic is out; what is still held gets one last try, and its errors are ignored.
    (void)write_out(standard_output());
    return stopped_status;
  }
}

std::span<char* const> arguments() { return stored_arguments; }

}  // namespace rt
