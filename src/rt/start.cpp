#include "rt/start.h"

#include <csignal>

#include "rt/fatal.h"
#include "rt/signals.h"
#include "rt/stdout.h"
#include "rt/thread.h"

namespace rt {
namespace {

void ignore_broken_pipe() {
  // A write to a pipe whose reader has gone should fail, not kill the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int start(void (*body)()) {
  ignore_broken_pipe();
  install_stack_overflow_handler();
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

}  // namespace rt
