// Faults that the runtime must handle, one per mode named on the command line, each run under
// the real start-up code: a stack overflow, a wild write, an allocation that cannot be met, and
// fault dispositions set before start-up; and the names the process and its thread go by.

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "rt/start.h"
#include "rt/stdout.h"
#include "rt/thread.h"

namespace {

volatile std::uint64_t sink;

// Not a tail call: the array keeps every frame alive until the stack runs out.
[[gnu::noinline]] std::uint64_t recurse(std::uint64_t depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (sink == 42) return frame[0];
  return recurse(depth + 1) + frame[0];
}

void wild_write() {
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void report_disposition(int signal, const char* name) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  std::printf("%s %s\n", name,
              current.sa_handler == SIG_IGN   ? "ignored"
              : current.sa_handler == SIG_DFL ? "default"
                                              : "handled");
}

void own_handler(int) {
  static const char text[] = "own handler\n";
  (void)!write(2, text, sizeof text - 1);
  _exit(3);
}

const char* mode = "";

void body() {
  if (std::strcmp(mode, "overflow") == 0) sink = recurse(0);
  if (std::strcmp(mode, "wild") == 0 || std::strcmp(mode, "own-handler") == 0) wild_write();
  if (std::strcmp(mode, "ignored") == 0) {
    report_disposition(SIGSEGV, "SIGSEGV");
    report_disposition(SIGBUS, "SIGBUS");
  }
  if (std::strcmp(mode, "names") == 0) {
    char comm[32] = {};
    if (std::FILE* f = std::fopen("/proc/self/comm", "r")) {
      if (std::fgets(comm, sizeof comm, f) == nullptr) comm[0] = '\0';
      std::fclose(f);
    }
    std::printf("process %sthread %.*s\n", comm, static_cast<int>(rt::thread_name().size()), rt::thread_name().data());
  }
  if (std::strcmp(mode, "alloc") == 0) {
    rt::print("a line without its line feed");
    volatile std::size_t huge = std::size_t{1} << 62;
    sink = reinterpret_cast<std::uintptr_t>(new char[huge]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  mode = argv[1];
  if (std::strcmp(mode, "own-handler") == 0) std::signal(SIGSEGV, own_handler);
  if (std::strcmp(mode, "ignored") == 0) {
    std::signal(SIGSEGV, SIG_IGN);
    std::signal(SIGBUS, SIG_IGN);
  }
  return rt::start(argc, argv, body);
}
