// Faults that the runtime must handle, one per mode named on the command line, each run under
// the real start-up code: stack overflows, wherever the stack ends and whatever the process may
// not open, a wild write, signals that were sent rather than raised by a fault, allocations that
// cannot be met or only just, and dispositions and alternate stacks set before start-up; the
// guard below the alternate stack; and the names the process and its thread go by.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "report.h"
#include "rt/start.h"
#include "rt/stdout.h"
#include "rt/thread.h"
#include "target.h"

namespace {

volatile std::uint64_t sink;

// A frame far larger than a page: probed page by page, its overflow meets the page below the
// stack; unprobed, it leaps a whole megabyte past it.
constexpr std::size_t large_frame = std::size_t{1} << 20;

// Where the frames of the first two calls of a recursion begin, and the depth it returns at.
std::uintptr_t frame_address[2];
std::uint64_t stop_depth = ~std::uint64_t{0};

// Not a tail call: the array keeps every frame alive until the stack runs out. Its address
// escapes into an assembly statement that may read and write all of it, so no compiler can
// shrink it to the two bytes the code touches.
template <std::size_t FrameBytes>
[[gnu::noinline]] std::uint64_t recurse(std::uint64_t depth) {
  volatile unsigned char frame[FrameBytes];
  asm volatile("" : : "r"(frame) : "memory");
  if (depth < 2) frame_address[depth] = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  frame[0] = static_cast<unsigned char>(depth);
  frame[FrameBytes - 1] = frame[0];
  if (sink == 42 || depth == stop_depth) return frame[0];
  return recurse<FrameBytes>(depth + 1) + frame[FrameBytes - 1];
}

void wild_write() {
  volatile std::uintptr_t address = 16;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
  *reinterpret_cast<volatile int*>(address) = 1;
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

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  std::string line;  // As /proc/self/maps gives it; empty when no mapping was wanted.
};

// The first mapping in /proc/self/maps as it stands now that `wanted` takes, found the slow way.
template <typename Wanted>
Mapping find_mapping(Wanted wanted) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) std::abort();
  char line[4200];  // Room for a mapped file's longest path.
  Mapping found;
  while (found.line.empty() && std::fgets(line, sizeof line, maps) != nullptr) {
    char* rest = nullptr;
    Mapping mapping;
    mapping.start = static_cast<std::uintptr_t>(std::strtoull(line, &rest, 16));
    mapping.end = static_cast<std::uintptr_t>(std::strtoull(rest + 1, nullptr, 16));
    mapping.line = line;
    if (wanted(mapping)) found = mapping;
  }
  std::fclose(maps);
  return found;
}

// The line of /proc/self/maps for the mapping that holds `address`, or "" if none does.
std::string mapping_of(std::uintptr_t address) {
  return find_mapping([&](const Mapping& m) { return address >= m.start && address < m.end; }).line;
}

// The stack's mapping.
Mapping stack_mapping() {
  Mapping stack = find_mapping([](const Mapping& m) { return m.line.ends_with(" [stack]\n"); });
  if (stack.line.empty()) std::abort();
  return stack;
}

const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));

// A write into the page just below the stack, which may not grow there: a fault far from the
// stack pointer, which only the stack's mapping shows to be an overflow.
void write_below_stack() {
  const Mapping stack = stack_mapping();
  rlimit limit{};
  getrlimit(RLIMIT_STACK, &limit);
  limit.rlim_cur = stack.end - stack.start;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) std::abort();
  volatile std::uintptr_t address = stack.start - page + 8;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
  *reinterpret_cast<volatile int*>(address) = 1;
}

// A SIGSEGV queued by this process, posing as a fault in the guard page.
void queue_forged_fault() {
  siginfo_t info{};
  info.si_signo = SIGSEGV;
  info.si_code = SI_QUEUE;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a forged address.
  info.si_addr = reinterpret_cast<void*>(stack_mapping().start - page + 8);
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

// Skips the mode, when the system does not allow what it needs, with a line saying why.
[[noreturn]] void cannot(const char* what) {
  std::printf("cannot %s: %s\n", what, std::strerror(errno));
  std::fflush(stdout);
  _exit(77);
}

// An empty file system over /proc, in mount and user namespaces of the process's own.
void hide_proc() {
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) cannot("unshare the mount namespace");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) cannot("make the mounts private");
  if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) cannot("mount over /proc");
  if (access("/proc/self/maps", F_OK) == 0) std::abort();
}

// Takes every descriptor that is still free.
void fill_descriptors() {
  while (dup(2) >= 0) {
  }
  if (errno != EMFILE || open("/proc/self/maps", O_RDONLY) >= 0) std::abort();
}

// A list of `values` foltages that climb by 3 from 1: a valid chain of any length, whose list
// alone is one block of 8 bytes per value and one more.
std::string climbing_list(std::size_t values) {
  std::string text;
  text.reserve(values * 9);
  for (std::size_t i = 0; i != values; ++i) text += std::to_string(3 * i + 1) + "\n";
  return text;
}

std::string list_text;

// Pages of address space the process holds, read without allocating, as an alternate stack of
// less than 8 KiB requires.
std::size_t mapped_pages() {
  const int fd = open("/proc/self/statm", O_RDONLY);
  char text[64] = {};
  if (fd < 0 || read(fd, text, sizeof text - 1) <= 0) std::abort();
  close(fd);
  std::size_t pages = 0;
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) pages = pages * 10 + static_cast<std::size_t>(*c - '0');
  return pages;
}

std::size_t pages_before_start = 0;
int status = 0;

// Starts the program while running on an alternate stack, where no other may be put in place.
void start_on_alternate_stack(int) {
  status = rt::start("TARVIK_BACKTRACE", [] {
    say(mapped_pages() == pages_before_start ? "address space kept\n" : "address space grew\n");
  });
}

void body() {
  if (is("overflow")) sink = recurse<64>(0);
  if (is("overflow-large-frame")) sink = recurse<large_frame>(0);
  if (is("overflow-long-name")) {
    rt::name_thread("a thread whose name is far too long to fit in the overflow message beside its two lines of text");
    sink = recurse<64>(0);
  }
  if (is("frame-kept")) {
    stop_depth = 1;
    sink = recurse<large_frame>(0);
    const std::uintptr_t apart = frame_address[0] - frame_address[1];
    say(apart >= large_frame && apart < 2 * large_frame ? "frame kept\n" : "frame shrunk\n");
  }
  if (is("alternate-stack-guard")) {
    stack_t current{};
    sigaltstack(nullptr, &current);
    const std::string below = mapping_of(reinterpret_cast<std::uintptr_t>(current.ss_sp) - 1);
    std::printf("below the alternate stack: %s\n",
                below.empty() ? "nothing" : below.substr(below.find(' ') + 1, 4).c_str());
  }
  if (is("non-canonical")) {
    volatile std::uintptr_t address = ~(~std::uintptr_t{0} >> 1);  // Only the top bit set.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
    *reinterpret_cast<volatile int*>(address) = 1;
  }
  if (is("list-near-limit")) tarvik::report(list_text);
  if (is("below-stack")) write_below_stack();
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
    volatile std::size_t huge = testing_support::unmet_size;
    sink = reinterpret_cast<std::uintptr_t>(new char[huge]);
  }
  if (is("alloc-nothrow")) {
    volatile std::size_t huge = testing_support::unmet_size;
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
  if (is("overflow-no-proc")) hide_proc();
  if (is("overflow-no-descriptor")) fill_descriptors();
  if (is("overflow-no-proc") || is("overflow-no-descriptor")) mode = "overflow";
  if (is("list-near-limit")) {
    // A list whose block is 10,624 KiB, under a limit that leaves it 2 MiB more: enough for the
    // block asked for exactly, beside the sort's bitmap of half a byte per value, and not for the
    // 14 MiB that rounding and aligning it for huge pages take.
    constexpr std::size_t values = 10624 * 1024 / 8 - 1;
    list_text = climbing_list(values);
    const rlim_t limit = mapped_pages() * page + (values + 1) * 8 + (std::size_t{2} << 20);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) std::abort();
  }
  if (is("start-on-alternate-stack")) {
    own_alternate_stack(8191);  // One byte short of the handler's, so start-up tries to replace it.
    struct sigaction on_alternate {};
    on_alternate.sa_handler = start_on_alternate_stack;
    on_alternate.sa_flags = SA_ONSTACK;
    sigaction(SIGUSR1, &on_alternate, nullptr);
    pages_before_start = mapped_pages();
    raise(SIGUSR1);
    return status;
  }
  return rt::start("TARVIK_BACKTRACE", body);
}
