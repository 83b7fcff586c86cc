// The fault handler runs on its own small stack, since the thread's stack may be exhausted.
// It does only async-signal-safe things: it reads values set before it was installed, and calls
// write(2), sigaction(2) and abort(3).
#include "rt/signals.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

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
  sigaction(signal, &default_action, nullptr);
}

// The kernel hands the process its auxiliary vector on the stack, after the environment's
// terminating null pointer. Read in place, it needs no call into the C library.
std::uintptr_t auxiliary_value(char* const* argv, int argc, std::uintptr_t type) {
  char* const* envp = argv + argc + 1;
  while (*envp != nullptr) ++envp;
  for (const auto* entry = reinterpret_cast<const ElfW(auxv_t)*>(envp + 1); entry->a_type != AT_NULL; ++entry)
    if (entry->a_type == type) return entry->a_un.a_val;
  return 0;
}

// The program's file name is copied to the very top of the stack, so the page that holds its end
// is the stack's last. Asking the C library for the stack instead would parse /proc/self/maps,
// which costs far more than the whole run.
void find_guard_page(std::uintptr_t page, std::uintptr_t file_name) {
  rlimit limit{};
  if (file_name == 0 || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const char* name_end = reinterpret_cast<const char*>(file_name);
  while (*name_end != '\0') ++name_end;
  const std::uintptr_t top = (reinterpret_cast<std::uintptr_t>(name_end) + 1 + page - 1) & ~(page - 1);
  const std::uintptr_t size = static_cast<std::uintptr_t>(limit.rlim_cur) & ~(page - 1);
  if (size + page > top) return;
  guard_end = top - size;
  guard_begin = guard_end - page;
}

// An alternate stack with an inaccessible page below it, so that the handler cannot overrun it
// silently either.
bool install_alternate_stack(std::uintptr_t page) {
  if (page == 0) return false;
  void* memory = mmap(nullptr, page + alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  if (mprotect(memory, page, PROT_NONE) != 0) {
    munmap(memory, page + alternate_stack_size);
    return false;
  }
  stack_t alternate{};
  alternate.ss_sp = static_cast<char*>(memory) + page;
  alternate.ss_size = alternate_stack_size;
  return sigaltstack(&alternate, nullptr) == 0;
}

}  // namespace

void install_stack_overflow_handler(int argc, char* const* argv) {
  bool stack_ready = false;
  for (const int signal : fault_signals) {
    struct sigaction current {};
    // A disposition set before start-up, ignored or handled, belongs to whoever set it.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    if (!stack_ready) {
      const std::uintptr_t page = auxiliary_value(argv, argc, AT_PAGESZ);
      if (!install_alternate_stack(page)) return;
      find_guard_page(page, auxiliary_value(argv, argc, AT_EXECFN));
      stack_ready = true;
    }
    struct sigaction action {};  // Zero-filled: the mask blocks nothing more.
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace rt
