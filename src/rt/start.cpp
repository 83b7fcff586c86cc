#include "start.h"

#include <csignal>

#include "fatal.h"
#include "signals.h"
#include "stdout.h"
#include "thread.h"

namespace rt {
namespace {

void ignore_broken_pipe() {
  // A write to a pipe whose reader has gone should fail, not kill the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int start(const char* backtrace_variable, void (*run)(void* body), void* body) {
  name_backtrace_variable(backtrace_variable);
  ignore_broken_pipe();
  install_stack_overflow_handler();
  name_thread("main");
  try {
    run(body);
  } catch (const Stop&) {
    // The diagnostic is out; what is still held gets one last try, and its errors are ignored.
    (void)write_out(standard_output());
    return stopped_status;
  }
  try {
    finish(standard_output());
  } catch (const Stop&) {
    // The write-out itself failed and its stop reported what it held as lost: one more try
    // could print a line after the message that said it was lost.
    return stopped_status;
  }
  return 0;
}

}  // namespace rt
