// The fault handler runs on its own stack, since the thread's stack may be exhausted. It does
// only async-signal-safe things: it reads values set before it was installed and the signal's
// own context, and calls open(2), read(2), close(2), mincore(2), write(2), sigaction(2), raise(3)
// and abort(3). It allocates nothing and uses no stdio; its buffers take well under a kilobyte of
// the alternate stack.
//
// Whether a fault is an overflow is decided when it arrives, from what the kernel knows then: the
// stack mapping as /proc/self/maps lists it at that moment, wherever the stack has grown to and
// whatever stopped it (the stack size limit, an address-space limit, a mapping in the way).
// Without /proc or a free descriptor, the interrupted stack pointer and the mappings between it and
// the fault decide instead.
//
// The handler runs with every signal blocked: a second handler's frame on the alternate stack,
// whether of this handler or of another that asks for SA_ONSTACK, might not fit beside the first,
// and a signal that arrives meanwhile can wait for the abort or for the fault's own signal.
#include "signals.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "raw_write.h"
#include "text.h"
#include "thread.h"

namespace rt {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS};

// The page size, and the alternate stack's size that start-up asks for, which holds any frame the
// kernel pushes for a signal; each written once before the handler is installed and only read
// after, so the handler reads settled values.
constinit std::uintptr_t page_size = 0;
constinit std::uintptr_t frame_room = 0;

// The interrupted stack pointer, one register of the signal's context on each architecture that
// is built and tested here; 0 elsewhere, which leaves the stack mapping as the only test.
std::uintptr_t stack_pointer(const void* context) {
  [[maybe_unused]] const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(machine.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(machine.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return machine.sp;
#elif defined(__arm__)
  return machine.arm_sp;
#elif defined(__riscv)
  return machine.__gregs[REG_SP];
#elif defined(__s390x__)
  return machine.gregs[15];
#elif defined(__powerpc64__)
  return machine.gp_regs[1];
#elif defined(__mips__)
  return static_cast<std::uintptr_t>(machine.gregs[29]);
#else
  return 0;
#endif
}

// Where a line of /proc/self/maps is, as its bytes arrive: "start-end perms offset dev inode",
// then, padded with spaces, the mapping's name, "[stack]" for the main thread's stack.
struct MapsLine {
  std::uintptr_t start = 0;  // The first field's first address, in lower-case hexadecimal.
  std::uintptr_t end = 0;    // Its second, after the '-'.
  bool start_read = false;   // The '-' was seen.
  bool writable = false;     // The second field, the permissions, grants writing.
  int field = 0;             // Fields passed, up to the name's.
  std::size_t matched = 0;   // Bytes of the name that match "[stack]"; past its size once it differs.
};

// The lines read so far: the one under way, and the run of adjacent writable mappings that the
// last whole line ended, each starting where the one before it ends. Pieces split off the stack's
// mapping (by madvise, mlock or mprotect) lie in such a run below the piece named "[stack]"; an
// unrelated mapping does not, since the kernel keeps a guard gap below a stack that can grow. A
// mapping that cannot be written ends the run: the stack cannot have pushed a frame into it. It is
// a guard, such as the page an emulator maps just below the stack it lays out, a read-only page
// that a library mapped right below the stack, or a stack page made read-only; a fault in it, or
// in the page below a run that ends on it, is the stack's overflow.
struct Maps {
  MapsLine line;
  std::uintptr_t run_start = 0;
  std::uintptr_t run_end = 0;
};

// The name is the sixth field; the five before it are single words, one space apart.
constexpr int name_field = 5;
constexpr std::string_view stack_name = "[stack]";

// Takes the next byte; true at the line feed that ends the stack mapping's line.
bool take(Maps& maps, char c) {
  MapsLine& line = maps.line;
  if (c == '\n') {
    if (line.start != maps.run_end) maps.run_start = line.start;
    maps.run_end = line.writable ? line.end : 0;
    if (line.field == name_field && line.matched == stack_name.size()) return true;
    line = {};
    return false;
  }
  if (line.field < name_field) {
    if (c == ' ') {
      ++line.field;
    } else if (line.field == 0 && c == '-') {
      line.start_read = true;
    } else if (line.field == 0) {
      std::uintptr_t& address = line.start_read ? line.end : line.start;
      address = address * 16 + static_cast<std::uintptr_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    } else if (line.field == 1 && c == 'w') {
      line.writable = true;
    }
    return false;
  }
  if (c == ' ' && line.matched == 0) return false;  // The padding before the name.
  const bool same = line.matched < stack_name.size() && c == stack_name[line.matched];
  line.matched = same ? line.matched + 1 : stack_name.size() + 1;
  return false;
}

// The lowest address of the main thread's stack as the kernel lists it now; 0 when the list
// cannot be read (no /proc, no free descriptor) or names no stack.
std::uintptr_t current_stack_bottom() {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const std::uintptr_t bottom = stack_bottom(fd);
  close(fd);
  return bottom;
}

// Whether every page from `from`, a page's start, up to `to` is mapped, asked of the kernel a few
// pages at a time: mincore(2) fails on a range that holds an unmapped page, and an emulator fails
// it on one that its guest may not read. Its vector ends with a zero byte that it never writes,
// since an emulator may read the vector as a string.
bool all_mapped(std::uintptr_t from, std::uintptr_t to, std::uintptr_t page) {
  constexpr std::uintptr_t pages_at_a_time = 64;
  unsigned char resident[pages_at_a_time + 1] = {};
  for (; from < to; from += pages_at_a_time * page) {
    const std::uintptr_t length = std::min(to - from, pages_at_a_time * page);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an address to ask about, never dereferenced.
    if (mincore(reinterpret_cast<void*>(from), length, resident) != 0) return false;
  }
  return true;
}

// A fault below the stack pointer on an unmapped page, with every page from the next one up to the
// stack pointer mapped: it lies just below the stack, however far below the stack pointer, where
// a probe of a frame larger than a page lands when the compiler probes the frame before it moves
// the stack pointer. A wild write meets a gap on the way up.
bool just_below_the_mapped_stack(std::uintptr_t address, std::uintptr_t sp, std::uintptr_t page) {
  if (address >= sp) return false;
  const std::uintptr_t fault_page = address / page * page;
  return !all_mapped(fault_page, fault_page + page, page) && all_mapped(fault_page + page, sp, page);
}

// A fault in the page just below the stack is an overflow: the stack could not grow there. When
// the stack's mapping cannot be read, a fault within a page of the interrupted stack pointer, on
// either side, is taken for one: everything from the stack pointer up to the stack's top is
// mapped, so such a fault lies below the stack, where a push, a probe or a small frame's first
// access lands; and so is one further below, on an unmapped page just under the mapped pages
// that reach up to the stack pointer. The window alone would also count a fault that leapt past
// the page below the stack, by an unprobed frame larger than a page; the mapping's test does not,
// and decides wherever the mapping can be read.
//
// A SIGSEGV that the kernel forces (SI_KERNEL) names no address. It is an overflow when the
// interrupted stack pointer lies within a frame's room above the stack's bottom, or up to a page
// below it: the kernel forces it when it cannot push another handler's frame onto the thread's
// stack, and a frame pushed from there reaches below the bottom, into the page just below where
// the stack could not grow, as an overflow's access does. The room is a page at least, and the
// alternate stack's size: a frame can be larger than a page (arm64's is 4.6 KiB at the least).
// The stack pointer itself may already lie below the bottom: a function lowers it over its frame
// before it touches the frame's new page, so a signal that arrives in between finds it below the
// last page the stack grew to (by less than a frame, on x86-64), and on s390x a function lowers
// it over a save area of 160 bytes that it never writes. Every other signal
// the kernel sends on its own account (a general-protection fault such as a non-canonical
// address, a SIGBUS, or a signal a tracer injects) names nothing to test, and neither does one
// that a process sent (si_code <= 0).
bool is_overflow(const siginfo_t* info, const void* context) {
  const bool forced = info->si_code == SI_KERNEL;
  if (info->si_code <= 0 || (forced && info->si_signo != SIGSEGV)) return false;
  const std::uintptr_t page = page_size;
  const std::uintptr_t bottom = current_stack_bottom();
  const std::uintptr_t sp = stack_pointer(context);
  if (forced) return bottom > page && sp >= bottom - page && sp - (bottom - page) < page + frame_room;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (bottom != 0) return address < bottom && address >= bottom - page;
  // An unknown stack pointer, 0, passes neither test.
  return (sp >= page && address >= sp - page && address - (sp - page) < 2 * page) ||
         just_below_the_mapped_stack(address, sp, page);
}

constexpr std::string_view overflow_head = "\nthread '";
constexpr std::string_view overflow_tail = "' has overflowed its stack\nfatal runtime error: stack overflow";
constexpr std::size_t overflow_capacity = 128;
// The room the message leaves for the thread's name, beside its two lines and the final line feed.
constexpr std::size_t name_room = overflow_capacity - overflow_head.size() - overflow_tail.size() - 1;

void on_fault(int signal, siginfo_t* info, void* context) {
  if (is_overflow(info, context)) {
    // A longer name is cut and the cut marked, so that both lines always fit whole.
    const std::string_view name = thread_name();
    Text<overflow_capacity> message;
    message << overflow_head;
    if (name.size() <= name_room) {
      message << name;
    } else {
      message << name.substr(0, name_room - cut_mark.size()) << cut_mark;
    }
    message << overflow_tail << end_line;
    raw_write(2, message.view());
    std::abort();
  }
  // Not an overflow: with the default action back, the signal is raised once more. It stays
  // blocked while this handler runs and arrives as it returns, so the process ends by it as it
  // would have without the handler, whoever sent it and whatever its code; a faulting
  // instruction never runs again.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal, &default_action, nullptr);
  raise(signal);
}

// An alternate stack of `size` bytes with an inaccessible page below it, so that the handler
// cannot overrun it silently either. One already in place that is large enough is kept: it
// belongs to whoever set it.
bool install_alternate_stack(std::size_t size, std::uintptr_t page) {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= size)
    return true;
  void* memory = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  stack_t alternate{};
  alternate.ss_sp = static_cast<char*>(memory) + page;
  alternate.ss_size = size;
  if (mprotect(memory, page, PROT_NONE) != 0 || sigaltstack(&alternate, nullptr) != 0) {
    munmap(memory, page + size);
    return false;
  }
  return true;
}

}  // namespace

std::uintptr_t stack_bottom(int fd) {
  Maps maps;
  char chunk[maps_chunk];
  for (;;) {
    const ssize_t n = retry_on_eintr([&] { return read(fd, chunk, sizeof chunk); });
    if (n <= 0) return 0;
    for (ssize_t i = 0; i != n; ++i)
      if (take(maps, chunk[i])) return maps.run_start;
  }
}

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
      if (page == 0) return;
      const std::size_t size = alternate_stack_size(getauxval(AT_MINSIGSTKSZ), page);
      if (!install_alternate_stack(size, page)) return;
      page_size = page;
      frame_room = std::max<std::uintptr_t>(size, page);
      stack_ready = true;
    }
    struct sigaction action {};
    // Every signal blocked while the handler runs (the kernel leaves out SIGKILL and SIGSTOP). The
    // bytes are filled in place: sigfillset, a call of its own, costs start-up far more.
    std::memset(&action.sa_mask, 0xff, sizeof action.sa_mask);
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    if (sigaction(signal, &action, nullptr) != 0) continue;
    sigaddset(&handled, signal);
  }
  // A fault while its signal is blocked kills the process at once, handler or not; a mask
  // inherited from the parent must not silence the overflow message.
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

}  // namespace rt
