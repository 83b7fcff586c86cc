// The fault handler runs on its own small stack, since the thread's stack may be exhausted.
// It does only async-signal-safe things: it reads values set before it was installed, and calls
// write(2), sigaction(2) and abort(3).
#include "rt/signals.h"

#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rt/raw_write.h"
#include "rt/text.h"
#include "rt/thread.h"

namespace rt {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS};
constexpr std::size_t alternate_stack_size = 8192;

// The page just below the lowest address the main thread's stack may grow to; empty if unknown.
std::uintptr_t guard_begin = 0;
std::uintptr_t guard_end = 0;

void on_fault(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= guard_begin && address < guard_end) {
    Text<128> message;
    message << "\nthread '" << thread_name() << "' has overflowed its stack\n"
            << "fatal runtime error: stack overflow\n";
    raw_write(2, message.view());
    std::abort();
  }
  // Not an overflow: with the default action back, the faulting instruction ends the process
  // as it would have without this handler.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
}

// The stack's top comes from what the kernel handed the process: the program's file name is
// copied to the very top of the stack, so the page that holds its end is the last one. Reading
// /proc/self/maps, as the C library's stack query does, would cost far more than the whole run.
void find_guard_page(std::uintptr_t page) {
  const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  rlimit limit{};
  if (name == nullptr || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const std::uintptr_t name_end = reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + 1;
  const std::uintptr_t top = (name_end + page - 1) & ~(page - 1);
  const std::uintptr_t size = static_cast<std::uintptr_t>(limit.rlim_cur) & ~(page - 1);
  if (size + page > top) return;
  guard_end = top - size;
  guard_begin = guard_end - page;
}

// An alternate stack with an inaccessible page below it, so that the handler cannot overrun it
// silently either.
bool install_alternate_stack(std::size_t page) {
  void* memory = mmap(nullptr, page + alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  if (mprotect(memory, page, PROT_NONE) != 0) return false;
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = alternate_stack_size;
  return sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

void install_stack_overflow_handler() {
  bool stack_ready = false;
  const std::uintptr_t page = getauxval(AT_PAGESZ);
  for (const int signal : fault_signals) {
    struct sigaction current {};
    // A disposition set before start-up, ignored or handled, belongs to whoever set it.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    if (!stack_ready) {
      if (!install_alternate_stack(page)) return;
      find_guard_page(page);
      stack_ready = true;
    }
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace rt
