// Faults that the runtime must handle, one per mode named on the command line, each run under
// the real start-up code: stack overflows, a wild write, signals that were sent rather than
// raised by a fault, allocations that cannot be met, and dispositions and alternate stacks set
// before start-up; and the names the process and its thread go by.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "rt/start.h"
#include "rt/stdout.h"
#include "rt/thread.h"

namespace {

volatile std::uint64_t sink;

// Not a tail call: the array keeps every frame alive until the stack runs out.
template <std::size_t FrameBytes>
[[gnu::noinline]] std::uint64_t recurse(std::uint64_t depth) {
  volatile unsigned char frame[FrameBytes];
  frame[0] = static_cast<unsigned char>(depth);
  frame[FrameBytes - 1] = frame[0];
  if (sink == 42) return frame[0];
  return recurse<FrameBytes>(depth + 1) + frame[FrameBytes - 1];
}

void wild_write() {
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;  // NOLINT(performance-no-int-to-ptr): the fault is the point
}

void say(std::string_view text) { (void)!write(1, text.data(), text.size()); }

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

// The page just below the lowest address the stack may grow to, found the slow way.
std::uintptr_t guard_page() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) std::abort();
  char line[512];
  std::uintptr_t top = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr)
    if (std::strstr(line, "[stack]") != nullptr) top = std::strtoull(std::strchr(line, '-') + 1, nullptr, 16);
  std::fclose(maps);
  rlimit limit{};
  if (top == 0 || getrlimit(RLIMIT_STACK, &limit) != 0) std::abort();
  return top - limit.rlim_cur - static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) + 8;
}

// A SIGSEGV queued by this process, posing as a fault in the guard page.
void queue_forged_fault() {
  siginfo_t info{};
  info.si_signo = SIGSEGV;
  info.si_code = SI_QUEUE;
  info.si_addr = reinterpret_cast<void*>(guard_page());  // NOLINT(performance-no-int-to-ptr): a forged address
  syscall(SYS_rt_sigqueueinfo, getpid(), SIGSEGV, &info);
}

// An alternate stack set before start-up, `size` bytes.
void* own_alternate_stack(std::size_t size) {
  stack_t own{};
  own.ss_sp = std::malloc(size);
  own.ss_size = size;
  if (own.ss_sp == nullptr || sigaltstack(&own, nullptr) != 0) std::abort();
  return own.ss_sp;
}

void* own_stack = nullptr;

void report_alternate_stack() {
  stack_t current{};
  sigaltstack(nullptr, &current);
  say(current.ss_sp == own_stack ? "alternate stack kept\n" : "alternate stack replaced\n");
}

const char* mode = "";
bool is(const char* name) { return std::strcmp(mode, name) == 0; }

void body() {
  if (is("overflow")) sink = recurse<64>(0);
  if (is("overflow-large-frame")) sink = recurse<16384>(0);
  if (is("own-stack-large") || is("own-stack-small")) {
    report_alternate_stack();
    sink = recurse<64>(0);
  }
  if (is("wild") || is("own-handler")) wild_write();
  if (is("raise")) raise(SIGSEGV);
  if (is("kill")) kill(getpid(), SIGBUS);
  if (is("tgkill")) syscall(SYS_tgkill, getpid(), gettid(), SIGSEGV);
  if (is("queued-guard")) queue_forged_fault();
  if (is("ignored")) {
    report_disposition(SIGSEGV, "SIGSEGV");
    report_disposition(SIGBUS, "SIGBUS");
  }
  if (is("names")) {
    char comm[32] = {};
    if (std::FILE* f = std::fopen("/proc/self/comm", "r")) {
      if (std::fgets(comm, sizeof comm, f) == nullptr) comm[0] = '\0';
      std::fclose(f);
    }
    std::printf("process %sthread %.*s\n", comm, static_cast<int>(rt::thread_name().size()), rt::thread_name().data());
  }
  if (is("alloc")) {
    rt::print("a line without its line feed");
    volatile std::size_t huge = std::size_t{1} << 62;
    sink = reinterpret_cast<std::uintptr_t>(new char[huge]);
  }
  if (is("alloc-nothrow")) {
    volatile std::size_t huge = std::size_t{1} << 62;
    char* volatile p = new (std::nothrow) char[huge];  // Volatile, or the compiler may elide the pair.
    say(p == nullptr ? "null\n" : "allocated\n");
    delete[] p;
  }
  // A signal that was sent and then ignored would end here.
  if (is("raise") || is("kill") || is("tgkill") || is("queued-guard")) say("survived\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  mode = argv[1];
  if (is("own-handler")) std::signal(SIGSEGV, own_handler);
  if (is("ignored")) {
    std::signal(SIGSEGV, SIG_IGN);
    std::signal(SIGBUS, SIG_IGN);
  }
  if (is("own-stack-large")) own_stack = own_alternate_stack(65536);
  if (is("own-stack-small")) own_stack = own_alternate_stack(2048);
  return rt::start("TARVIK_BACKTRACE", body);
}
