// The fault handler runs on its own stack, since the thread's stack may be exhausted. It does
// only async-signal-safe things: it reads values set before it was installed, and calls write(2),
// sigaction(2), raise(3) and abort(3).
#include "signals.h"

#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "raw_write.h"
#include "text.h"
#include "thread.h"

// glibc: where the kernel's stack started, at the argument count, the argument and environment
// arrays after it. Unlike `argv`, it cannot be handed in by a caller that made its own. The name
// is the C library's, hence reserved.
extern "C" void* __libc_stack_end;  // NOLINT(bugprone-reserved-identifier)

namespace rt {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS};

// The page just below the lowest address the main thread's stack may grow to; empty if unknown.
// Written once before the handler is installed and only read after, so the handler reads
// settled values.
constinit std::uintptr_t guard_begin = 0;
constinit std::uintptr_t guard_end = 0;

// Raised by the kernel for an instruction that faulted, which runs again when the handler returns.
// Anything else was sent: by a process (si_code <= 0) or by the kernel for someone (SI_KERNEL).
bool is_fault(const siginfo_t* info) { return info->si_code > 0 && info->si_code != SI_KERNEL; }

void on_fault(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (is_fault(info) && address >= guard_begin && address < guard_end) {
    Text<128> message;
    message << "\nthread '" << thread_name() << "' has overflowed its stack" << end_line
            << "fatal runtime error: stack overflow" << end_line;
    raw_write(2, message.view());
    std::abort();
  }
  // Not an overflow: with the default action back, the process ends as it would have without
  // this handler. A faulting instruction runs again and does that itself; a signal that was sent
  // is not sent again by anyone, so it is raised once more, to arrive when the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal, &default_action, nullptr);
  if (!is_fault(info)) raise(signal);
}

std::uintptr_t address_of(const char* s) { return reinterpret_cast<std::uintptr_t>(s); }

// Past the terminating null of `s`. A loop of its own: strlen would be one more function for the
// dynamic loader to bind at every start, for two strings of a few bytes.
const char* after(const char* s) {
  while (*s != '\0') ++s;
  return s + 1;
}

// The kernel copies the program's file name to the very top of the stack, just above the
// argument and environment strings, and points AT_EXECFN at it. A loader started by name points
// AT_EXECFN at the program's own argument instead, but moves no string. So the top string is the
// file name if it is the highest of them all, else the one just after the highest of the others.
std::uintptr_t stack_top(std::uintptr_t page) {
  // The auxiliary vector holds every value as an integer, this one an address.
  const char* top_string = reinterpret_cast<const char*>(getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
  const char* highest = nullptr;
  char* const* const initial = static_cast<char* const*>(__libc_stack_end);
  if (initial != nullptr) {
    const auto argc = reinterpret_cast<std::uintptr_t>(initial[0]);
    char* const* argv = initial + 1;
    for (char* const* p = argv; p != argv + argc; ++p)
      if (address_of(*p) > address_of(highest)) highest = *p;
    for (char* const* p = argv + argc + 1; *p != nullptr; ++p)
      if (address_of(*p) > address_of(highest)) highest = *p;
  }
  if (highest != nullptr && address_of(highest) > address_of(top_string)) {
    top_string = after(highest);
    // A string after it would begin on the next page, which need not be there to read; then the
    // top is taken to be here, at worst a page low, which only leaves an overflow unrecognised.
    if (address_of(top_string) % page == 0) return address_of(top_string);
  }
  if (top_string == nullptr) return 0;
  const std::uintptr_t end = address_of(after(top_string));
  return (end + page - 1) & ~(page - 1);
}

// Asking the C library for the stack instead would parse /proc/self/maps, which costs far more
// than the whole run; the kernel lets the stack grow to its size limit below the top.
void find_guard_page(std::uintptr_t page) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const std::uintptr_t top = stack_top(page);
  const std::uintptr_t size = static_cast<std::uintptr_t>(limit.rlim_cur) & ~(page - 1);
  if (top == 0 || size + page > top) return;
  guard_end = top - size;
  guard_begin = guard_end - page;
}

// An alternate stack with an inaccessible page below it, so that the handler cannot overrun it
// silently either. One already in place that is large enough is kept: it belongs to whoever set it.
bool install_alternate_stack(std::uintptr_t page) {
  const std::size_t size = alternate_stack_size(getauxval(AT_MINSIGSTKSZ), page);
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= size)
    return true;
  void* memory = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  if (mprotect(memory, page, PROT_NONE) != 0) {
    munmap(memory, page + size);
    return false;
  }
  stack_t alternate{};
  alternate.ss_sp = static_cast<char*>(memory) + page;
  alternate.ss_size = size;
  return sigaltstack(&alternate, nullptr) == 0;
}

}  // namespace

std::size_t alternate_stack_size(std::size_t frame, std::size_t page) {
  if (frame + handler_room <= default_alternate_stack_size) return default_alternate_stack_size;
  return (frame + handler_room + page - 1) / page * page;
}

void install_stack_overflow_handler() {
  bool stack_ready = false;
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : fault_signals) {
    struct sigaction current {};
    // A disposition set before start-up, ignored or handled, belongs to whoever set it.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    if (!stack_ready) {
      const std::uintptr_t page = getauxval(AT_PAGESZ);
      if (page == 0 || !install_alternate_stack(page)) return;
      find_guard_page(page);
      stack_ready = true;
    }
    struct sigaction action {};  // Zero-filled: the mask blocks nothing more.
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
    sigaddset(&handled, signal);
  }
  // A fault while its signal is blocked kills the process at once, handler or not; a mask
  // inherited from the parent must not silence the overflow message.
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

}  // namespace rt
