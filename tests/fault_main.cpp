// Faults that the runtime must handle, one row of the table below each, run under the real
// start-up code: stack overflows, wherever the stack ends, however its mapping is split, whatever
// the process may not open and whatever signals arrive meanwhile; wild writes, signals that were
// sent rather than raised by a fault, allocations that cannot be met or only just, and
// dispositions and alternate stacks set before start-up; the guard below the alternate stack; and
// the names the process and its thread go by. The program judges its own rows (`--run ROW`,
// `--run-all`; see main), so that every runner takes them, and how each must end, from here;
// `--list` prints the table. An unknown row is status 2.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"
#include "rt/signals.h"
#include "rt/start.h"
#include "rt/stdout.h"
#include "rt/thread.h"
#include "target.h"

namespace {

constexpr const char* backtrace_variable = "TARVIK_BACKTRACE";

// Where the recursions' results go: a volatile store that no compiler may drop keeps each
// recursion, and its frames, from being folded away.
volatile std::uint64_t sink;

// A frame far larger than a page: probed page by page, its overflow meets the page below the
// stack; unprobed, it leaps a whole megabyte past it. Its stack pointer and frame pointer lie
// up to a megabyte apart when it faults.
constexpr std::size_t large_frame = std::size_t{1} << 20;

// How deep a recursion goes, and where the frames of its first two calls begin.
struct Recursion {
  std::uint64_t stop_depth = ~std::uint64_t{0};  // Past any stack: it ends by overflowing.
  std::uintptr_t frame_address[2] = {};
};

// Not a tail call: the array keeps every frame alive until the stack runs out. Its address
// escapes into an assembly statement that may read and write all of it, so no compiler can
// shrink it to the two bytes the code touches. Taking the frame's address keeps a frame pointer.
template <std::size_t FrameBytes>
[[gnu::noinline]] std::uint64_t recurse(Recursion& r, std::uint64_t depth) {
  volatile unsigned char frame[FrameBytes];
  asm volatile("" : : "r"(frame) : "memory");
  if (depth < 2) r.frame_address[depth] = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  frame[0] = static_cast<unsigned char>(depth);
  frame[FrameBytes - 1] = frame[0];
  if (sink == 42 || depth == r.stop_depth) return frame[0];
  return recurse<FrameBytes>(r, depth + 1) + frame[FrameBytes - 1];
}

template <std::size_t FrameBytes>
void overflow() {
  Recursion endless;
  sink = recurse<FrameBytes>(endless, 0);
}

void wild_write() {
  volatile std::uintptr_t address = 16;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
  *reinterpret_cast<volatile int*>(address) = 1;
}

void say(std::string_view text) { (void)!write(1, text.data(), text.size()); }

// Ends the row, when the system does not allow what it needs, with status 77 and a line saying why.
[[noreturn]] void cannot(const char* what, const char* why) {
  std::printf("cannot %s: %s\n", what, why);
  std::fflush(stdout);
  _exit(77);
}

[[noreturn]] void cannot(const char* what) { cannot(what, std::strerror(errno)); }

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

// A one-byte write `depth` bytes below the stack's lowest address, where the stack may not grow:
// a fault far from the stack pointer, which only the stack's mapping shows to be an overflow or not.
void write_below_stack(std::uintptr_t depth) {
  const Mapping stack = stack_mapping();
  rlimit limit{};
  getrlimit(RLIMIT_STACK, &limit);
  limit.rlim_cur = stack.end - stack.start;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) std::abort();
  volatile std::uintptr_t address = stack.start - depth;
  // An emulator may map its guest's stack with a single guard page and its loader's data right
  // below: a write there would land.
  const std::string below = mapping_of(address);
  if (!below.empty() && below.substr(below.find(' ') + 1, 3) != "---")
    cannot("write below the stack", "that address is mapped and writable");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
  *reinterpret_cast<volatile char*>(address) = 1;
}

// `Signal` sent by this process with the code `Code`, posing as a fault in the guard page, which
// must end the process as its own signal, never as an overflow: a process may give a signal to
// itself any code, the kernel's own included.
template <int Signal, int Code>
void forged_fault() {
  siginfo_t info{};
  info.si_signo = Signal;
  info.si_code = Code;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a forged address.
  info.si_addr = reinterpret_cast<void*>(stack_mapping().start - page + 8);
  if (syscall(SYS_rt_sigqueueinfo, getpid(), Signal, &info) != 0) cannot("send a forged fault");
  say("survived\n");
}

// A SIGSEGV sent by this process with the code the kernel gives one it forces, SI_KERNEL, which
// names no address, from a megabyte above the stack's bottom: far from where the kernel could
// not push a signal's frame, so it must end the process as its own signal.
void forged_forced_fault() {
  Recursion once;
  once.stop_depth = 0;
  sink = recurse<large_frame>(once, 0);  // Grows the stack by a megabyte below this frame.
  forged_fault<SIGSEGV, SI_KERNEL>();
}

// The size of the alternate stack set before start-up, once it is set.
std::size_t own_stack_size = 0;

// An alternate stack set before start-up, `size` bytes.
void own_alternate_stack(std::size_t size) {
  stack_t own{};
  own.ss_sp = std::malloc(size);
  own.ss_size = size;
  // The rows ask for no less than the kernel takes: a refusal is the row's own fault.
  if (own.ss_sp == nullptr || sigaltstack(&own, nullptr) != 0) std::abort();
  own_stack_size = size;
}

// The least alternate stack that the running kernel takes, asked of sigaltstack itself, which
// refuses a smaller one: a real kernel's least is its own (8 KiB on ppc64, 5 KiB on arm64), where
// an emulator takes 2 KiB. The stack it was asked about is never used and is disabled again.
std::size_t least_alternate_stack() {
  constexpr std::size_t most = std::size_t{1} << 20;
  void* const memory = std::malloc(most);
  if (memory == nullptr) std::abort();
  std::size_t refused = 0;
  std::size_t taken = most;
  while (taken - refused > 1) {
    const std::size_t middle = refused + (taken - refused) / 2;
    stack_t tried{};
    tried.ss_sp = memory;
    tried.ss_size = middle;
    (sigaltstack(&tried, nullptr) == 0 ? taken : refused) = middle;
  }
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  if (taken == most || sigaltstack(&off, nullptr) != 0) std::abort();
  std::free(memory);
  return taken;
}

// The alternate stack that start-up puts in place unless one at least this large is there.
std::size_t handlers_stack_size() { return rt::alternate_stack_size(getauxval(AT_MINSIGSTKSZ), getauxval(AT_PAGESZ)); }

// An alternate stack of the least size the kernel takes, too small for the handler, so that
// start-up replaces it; skips where the kernel's least already holds the handler.
void own_small_stack() {
  const std::size_t least = least_alternate_stack();
  const std::size_t handlers = handlers_stack_size();
  if (least >= handlers)
    cannot("set an alternate stack too small for the handler",
           ("the kernel's least, " + std::to_string(least) + " bytes, already holds the handler's " +
            std::to_string(handlers))
               .c_str());
  own_alternate_stack(least);
}

// Says whether the alternate stack set before start-up is still in place, then overflows.
void overflow_on_own_stack() {
  stack_t current{};
  sigaltstack(nullptr, &current);
  say(current.ss_size == own_stack_size ? "alternate stack kept\n" : "alternate stack replaced\n");
  overflow<64>();
}

// Whether the stack grows on demand, as the kernel grows it: a megabyte's frame moves the start
// of its mapping down. An emulator maps the guest's stack whole, at the size it starts with.
void say_whether_the_stack_grows() {
  const std::uintptr_t before = stack_mapping().start;
  Recursion once;
  once.stop_depth = 0;
  sink = recurse<large_frame>(once, 0);
  say(stack_mapping().start < before ? "stack grows\n" : "stack fixed\n");
}

// Ends the row unless /proc was hidden before the program started, by whoever started it: under
// an emulator, which runs threads of its own and so cannot enter a user namespace itself.
void require_proc_hidden() {
  if (access("/proc/self/maps", F_OK) == 0) cannot("find /proc hidden", "/proc/self/maps is there");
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

// A list of `values` foltages that climb by 3 from 1: a valid chain of any length, whose list
// alone is one block of 8 bytes per value and one more.
std::string climbing_list(std::size_t values) {
  std::string text;
  text.reserve(values * 9);
  for (std::size_t i = 0; i != values; ++i) text += std::to_string(3 * i + 1) + "\n";
  return text;
}

// A list whose block is 10,624 KiB, under a limit that leaves it 2 MiB more: enough for the block
// asked for exactly, beside the sort's bitmap of half a byte per value, and not for the 14 MiB
// that rounding and aligning it for huge pages take.
int run_list_near_limit() {
  constexpr std::size_t values = 10624 * 1024 / 8 - 1;
  const std::string list = climbing_list(values);
  const rlim_t limit = mapped_pages() * page + (values + 1) * 8 + (std::size_t{2} << 20);
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::abort();
  // An emulator may take the limit without applying it, lest it bound its own allocations: the
  // limit read back, and an allocation of twice the list's block, show whether it holds.
  rlimit held{};
  if (getrlimit(RLIMIT_AS, &held) != 0 || held.rlim_cur != limit)
    cannot("limit the address space", "the limit read back is not the one set");
  volatile std::size_t past_limit = 2 * (values + 1) * 8 + (std::size_t{2} << 20);
  void* volatile past = std::malloc(past_limit);  // Volatile, or the compiler may elide the pair.
  if (past != nullptr) cannot("limit the address space", "an allocation past the limit was met");
  return rt::start(backtrace_variable, [&] { tarvik::report(list); });
}

// Read and written by the SIGUSR1 handler that starts the program on an alternate stack: the
// address space before start-up, and the status start-up returns.
std::size_t pages_before_start = 0;
int status_on_alternate_stack = 0;

void start_on_alternate_stack(int) {
  status_on_alternate_stack = rt::start(backtrace_variable, [] {
    say(mapped_pages() == pages_before_start ? "address space kept\n" : "address space grew\n");
  });
}

// Starts the program while running on an alternate stack one byte short of the handler's, so that
// start-up tries to replace it, where no other may be put in place; skips where the kernel takes
// no stack that small.
int run_on_alternate_stack() {
  // Bound lazily, the C library's functions that start-up calls first would be bound on that
  // stack, by a loader whose frames it cannot hold: a run without the binding it needs tests
  // nothing, and says so.
  const char* bind_now = std::getenv("LD_BIND_NOW");
  if (bind_now == nullptr || *bind_now == '\0') {
    say("started without LD_BIND_NOW\n");
    return 1;
  }
  const std::size_t size = handlers_stack_size() - 1;
  const std::size_t least = least_alternate_stack();
  if (size < least)
    cannot("start on an alternate stack smaller than the handler's",
           ("the kernel's least, " + std::to_string(least) + " bytes, is the handler's own").c_str());
  own_alternate_stack(size);
  struct sigaction on_alternate {};
  on_alternate.sa_handler = start_on_alternate_stack;
  on_alternate.sa_flags = SA_ONSTACK;
  sigaction(SIGUSR1, &on_alternate, nullptr);
  pages_before_start = mapped_pages();
  raise(SIGUSR1);
  return status_on_alternate_stack;
}

// A handler with nothing to do, installed without SA_ONSTACK: each of its signals pushes a frame
// onto the thread's own stack, wherever that stack has run to.
void on_tick(int) {}

// An overflow while a handled signal arrives every 20 microseconds.
void overflow_under_timer() {
  struct sigaction tick {};
  tick.sa_handler = on_tick;
  if (sigaction(SIGALRM, &tick, nullptr) != 0) cannot("handle SIGALRM");
  constexpr suseconds_t interval = 20;
  const itimerval every{{0, interval}, {0, interval}};
  if (setitimer(ITIMER_REAL, &every, nullptr) != 0) cannot("start the timer");
  overflow<64>();
}

// The room that the recursion below leaves: less than any target's least signal frame, whatever
// its page size, and enough for raise(3) itself. Measured from the interrupted code's local to the
// handler's, a frame takes 832 bytes on armhf, 992 on mips64el, 1,552 on s390x, 3,444 on i686
// (under an x86-64 kernel) and 4.6 KiB on arm64: 512 bytes leave none of them room.
constexpr std::uintptr_t room_below_the_signal = 512;

// The lowest address the stack may grow to, and whom the signal is sent to, known before the
// recursion: a call through the dynamic loader's lazy binding at the limit would overflow by itself.
struct Limit {
  std::uintptr_t lowest;
  long pid, tid;
};

// Sends SIGUSR1 to the limit's thread with the stack pointer 64 bytes below the limit, 16-byte
// aligned, and nothing written there: where a prologue leaves it between lowering the stack
// pointer over a page the stack has not grown to and its first store in that page, so that a
// timer's signal arriving then finds the stack pointer below the stack's mapping. The system call
// pushes nothing, and the stack pointer is put back if the signal's frame fits after all.
void signal_from_below_the_limit([[maybe_unused]] const Limit& limit) {
#if defined(__x86_64__)
  const std::uintptr_t sp = (limit.lowest - 64) & ~std::uintptr_t{15};
  long result = SYS_tgkill;
  asm volatile(
      "mov %%rsp, %%r12\n\t"
      "mov %[sp], %%rsp\n\t"
      "syscall\n\t"
      "mov %%r12, %%rsp"
      : "+a"(result)
      : [sp] "r"(sp), "D"(limit.pid), "S"(limit.tid), "d"(static_cast<long>(SIGUSR1))
      : "rcx", "r11", "r12", "memory", "cc");
#endif
}

// Where the signal at the stack's limit is sent from: inside the room left above the limit, by
// raise(3), or from a stack pointer just below the limit, with nothing pushed in between.
enum class SignalFrom { room, below };

// Recurses until the stack pointer lies less than that room above the limit's lowest address,
// then sends a handled signal: its frame, a few kilobytes, cannot be pushed there, and the kernel
// forces a SIGSEGV that names no address.
template <SignalFrom From>
[[gnu::noinline]] void signal_at_the_limit(const Limit& limit) {
  volatile unsigned char frame[64];
  asm volatile("" : : "r"(frame) : "memory");
  if (reinterpret_cast<std::uintptr_t>(frame) - limit.lowest < room_below_the_signal) {
    if (From == SignalFrom::below) signal_from_below_the_limit(limit);
    if (From == SignalFrom::room) raise(SIGUSR1);
    return;
  }
  signal_at_the_limit<From>(limit);
  frame[0] = 0;
}

template <SignalFrom From>
void overflow_by_signal_frame() {
#if !defined(__x86_64__)
  if (From == SignalFrom::below)
    cannot("send a signal from below the stack's limit", "the row moves the stack pointer in x86-64 assembly");
#endif
  struct sigaction tick {};
  tick.sa_handler = on_tick;
  rlimit limit{};
  if (sigaction(SIGUSR1, &tick, nullptr) != 0 || getrlimit(RLIMIT_STACK, &limit) != 0) cannot("handle SIGUSR1");
  if (limit.rlim_cur == RLIM_INFINITY) cannot("find the stack's limit", "the stack size is unlimited");
  raise(0);  // Binds raise now: the dynamic loader's lazy binding would overflow the stack by itself.
  signal_at_the_limit<From>(Limit{stack_mapping().end - limit.rlim_cur, getpid(), gettid()});
  // The stack had room after all, as under an emulator that places its guest's signal frames
  // itself: the row tested nothing.
  cannot("exhaust the stack for a signal's frame", "the signal's frame fit below the stack's limit");
}

// Set by the row that sends SIGBUS from inside the fault handler, and read there: the handler
// closes /proc/self/maps once it has read it, through the `close` below.
volatile std::sig_atomic_t bus_on_close = 0;

void overflow_with_bus_in_handler() {
  bus_on_close = 1;
  overflow<64>();
}

// How the rows below split the stack's mapping: keeping it writable, or making one page read-only.
enum class Split { madvise, mlock, mprotect, read_only };

// Grows the stack by a megabyte, splits its mapping at one page in the middle of the part that
// grew, and overflows through the split: the mapping named "[stack]" then starts above that page,
// far above where the stack ends. The page lies halfway between the grown mapping's start and this
// frame, whichever end of its frame a target's frame address names. Skips when the split does not
// show in the maps.
template <Split How>
void overflow_split_stack() {
  Recursion once;
  once.stop_depth = 0;
  sink = recurse<large_frame>(once, 0);
  volatile char here = 0;
  const auto top = reinterpret_cast<std::uintptr_t>(&here);
  const std::uintptr_t start = stack_mapping().start;
  const std::uintptr_t split = (start + (top - start) / 2) / page * page;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a page of the stack.
  void* const at = reinterpret_cast<void*>(split);
  // A protection the stack's pages lack, writable all the same: where the toolchain marks the
  // stack executable (mips64el's is "rwxp"), adding PROT_EXEC would split nothing.
  const std::string stack = stack_mapping().line;
  const bool executable = stack.substr(stack.find(' ') + 1, 4).find('x') != std::string::npos;
  const int other = executable ? PROT_READ | PROT_WRITE : PROT_READ | PROT_WRITE | PROT_EXEC;
  const int result = How == Split::madvise    ? madvise(at, page, MADV_NOHUGEPAGE)
                     : How == Split::mlock    ? mlock(at, page)
                     : How == Split::mprotect ? mprotect(at, page, other)
                                              : mprotect(at, page, PROT_READ);
  if (result != 0) cannot("split the stack's mapping");
  if (stack_mapping().start <= split) cannot("split the stack's mapping", "the maps show no split");
  overflow<64>();
}

// Maps a read-only page right below the stack's mapping, as a library may map one, and overflows:
// the stack cannot grow past that page, and the overflow faults on it. An emulator may map a guard
// page of its own there, which the read-only page replaces.
void overflow_above_read_only_page() {
  const std::uintptr_t below = stack_mapping().start - page;
  const std::string there = mapping_of(below);
  if (!there.empty() && there.substr(there.find(' ') + 1, 3) != "---")
    cannot("map a page right below the stack", "that address is mapped already");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the page's place is the point.
  void* const at = reinterpret_cast<void*>(below);
  if (mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
    cannot("map a page right below the stack");
  overflow<64>();
}

constexpr std::string_view name_far_too_long =
    "a thread whose name is far too long to fit in the overflow message beside its two lines of text";
constexpr std::string_view name_of_the_room = "a thread name as long as the room the message leaves it.";
constexpr std::string_view name_past_the_room = "a thread name a byte past the room the message leaves it.";

template <const std::string_view& Name>
void overflow_named() {
  rt::name_thread(Name);
  overflow<64>();
}

// The overflow message of a thread named `name`, as it must arrive whole.
std::string overflowed(std::string_view name = "main") {
  return "\nthread '" + std::string(name) + "' has overflowed its stack\nfatal runtime error: stack overflow\n";
}

// Why the rows that hide /proc themselves cannot hold under an emulator.
constexpr std::string_view threaded_emulator =
    "an emulator runs threads of its own, and a threaded process cannot enter a user namespace: the rows "
    "with /proc already hidden hide it from outside instead";

// Why a SIGBUS or SIGSEGV that names the kernel as its sender cannot be sent under an emulator.
constexpr std::string_view emulators_own_fault =
    "the emulator takes a SIGBUS or SIGSEGV from the kernel's own account for a fault of its own, and fails on it";

// Why the rows that name a process cannot hold under an emulator.
constexpr std::string_view named_after_the_emulator = "under an emulator the process is named after the emulator";

// Where the rows that hide /proc, or have it hidden for them, may be refused.
constexpr std::string_view no_namespaces = "where user and mount namespaces may not be made to hide /proc in";

// Where the rows that write or map below the stack may be refused.
constexpr std::string_view mapped_below =
    "under an emulator that maps its own data, or a guard page of its own, right below its guest's stack";

// Where the rows that split the stack's mapping may be refused.
constexpr std::string_view split_unseen =
    "under an emulator, whose maps show its guest's stack whole however it is split";

// A limit of the arrangement: bytes or descriptors, or none at all.
constexpr std::uint64_t unlimited = ~std::uint64_t{0};
constexpr std::uint64_t mib = std::uint64_t{1} << 20;

// One fault: what is set before start-up, and the program that start-up then runs, or, for a row
// that must start the program in its own way, what runs instead of both; then how the row must
// end, what its runner arranges before it starts, and where and why it cannot hold. A row with no
// ending is a probe that the runners ask about, not a fault, and the table leaves it out.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): the fields go in the order a row reads.
struct Row {
  std::string_view name;
  void (*before)() = nullptr;
  void (*body)() = nullptr;
  int (*own_start)() = nullptr;
  std::string_view ends = "signal ABRT";  // "exit N", or "signal NAME" by the signal's name.
  std::string out = "";
  std::string err = overflowed();
  std::uint64_t descriptors = unlimited;
  std::string_view environment = "";  // "NAME=VALUE" added to the environment, or nothing.
  int runs = 1;                       // Timing decides where a signal lands: each run must end so.
  bool proc_hidden = false;           // Hidden by an empty file system before the program starts.
  // Where it cannot hold, each skipped without a run: under an emulator (why, or empty where it
  // can), where the compiler leaves megabyte frames unprobed, and under a sanitizer's runtime,
  // which takes over faults, unless it says it holds there.
  std::string_view emulator_refusal = "";
  bool large_frames = false;
  bool under_sanitizer = false;
  // Where the system may refuse what the row arranges for itself, which it then says on its
  // standard output and ends with status 77: a skip, which a row that states nothing here may
  // not take.
  std::string_view refused_where = "";
};

const Row rows[] = {
    {.name = "overflow", .body = overflow<64>},
    {.name = "overflow-large-frame", .body = overflow<large_frame>, .large_frames = true},
    {.name = "overflow-long-name",
     .body = overflow_named<name_far_too_long>,
     .err = overflowed("a thread whose name is far too long to fit in the ove...")},
    {.name = "overflow-name-of-the-room",
     .body = overflow_named<name_of_the_room>,
     .err = overflowed(name_of_the_room)},
    {.name = "overflow-name-past-the-room",
     .body = overflow_named<name_past_the_room>,
     .err = overflowed("a thread name a byte past the room the message leaves...")},
    {.name = "overflow-no-proc",
     .before = hide_proc,
     .body = overflow<64>,
     .emulator_refusal = threaded_emulator,
     .refused_where = no_namespaces},
    {.name = "overflow-no-descriptor", .before = fill_descriptors, .body = overflow<64>, .descriptors = 64},
    {.name = "overflow-large-frame-no-proc",
     .before = hide_proc,
     .body = overflow<large_frame>,
     .emulator_refusal = threaded_emulator,
     .large_frames = true,
     .refused_where = no_namespaces},
    {.name = "overflow-large-frame-no-descriptor",
     .before = fill_descriptors,
     .body = overflow<large_frame>,
     .descriptors = 64,
     .large_frames = true},
    {.name = "overflow-proc-already-hidden",
     .before = require_proc_hidden,
     .body = overflow<64>,
     .proc_hidden = true,
     .refused_where = no_namespaces},
    {.name = "overflow-large-frame-proc-already-hidden",
     .before = require_proc_hidden,
     .body = overflow<large_frame>,
     .proc_hidden = true,
     .large_frames = true,
     .refused_where = no_namespaces},
    {.name = "stack-grows", .body = say_whether_the_stack_grows, .ends = ""},
    {.name = "overflow-under-timer", .body = overflow_under_timer, .runs = 20},
    {.name = "overflow-by-signal-frame", .body = overflow_by_signal_frame<SignalFrom::room>},
    {.name = "overflow-by-signal-frame-below-the-limit",
     .body = overflow_by_signal_frame<SignalFrom::below>,
     .refused_where = "on every processor but x86-64, the only one whose stack pointer the row moves"},
    {.name = "overflow-bus-in-handler", .body = overflow_with_bus_in_handler, .runs = 20},
    {.name = "overflow-split-madvise",
     .body = overflow_split_stack<Split::madvise>,
     .refused_where = "where the kernel has no transparent huge pages, and so refuses advice about them, and "
                      "under an emulator, whose maps show its guest's stack whole however it is split"},
    {.name = "overflow-split-mlock", .body = overflow_split_stack<Split::mlock>, .refused_where = split_unseen},
    {.name = "overflow-split-mprotect", .body = overflow_split_stack<Split::mprotect>, .refused_where = split_unseen},
    {.name = "overflow-read-only-stack-page",
     .body = overflow_split_stack<Split::read_only>,
     .refused_where = split_unseen},
    {.name = "overflow-read-only-page-below", .body = overflow_above_read_only_page, .refused_where = mapped_below},
    {.name = "frame-kept",
     .body =
         [] {
           Recursion two;
           two.stop_depth = 1;
           sink = recurse<large_frame>(two, 0);
           const std::uintptr_t apart = two.frame_address[0] - two.frame_address[1];
           say(apart >= large_frame && apart < 2 * large_frame ? "frame kept\n" : "frame shrunk\n");
         },
     .ends = "exit 0",
     .out = "frame kept\n",
     .err = ""},
    {.name = "alternate-stack-guard",
     .body =
         [] {
           stack_t current{};
           sigaltstack(nullptr, &current);
           const std::string below = mapping_of(reinterpret_cast<std::uintptr_t>(current.ss_sp) - 1);
           std::printf("below the alternate stack: %s\n",
                       below.empty() ? "nothing" : below.substr(below.find(' ') + 1, 4).c_str());
         },
     .ends = "exit 0",
     .out = "below the alternate stack: ---p\n",
     .err = ""},
    {.name = "non-canonical",
     .body =
         [] {
#if !defined(__x86_64__)
           cannot("fault on a non-canonical address",
                  "only x86-64 has non-canonical addresses, which fault as a general-protection fault");
#endif
           volatile std::uintptr_t address = ~(~std::uintptr_t{0} >> 1);  // Only the top bit set.
           // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault is the point.
           *reinterpret_cast<volatile int*>(address) = 1;
         },
     .ends = "signal SEGV",
     .err = "",
     .refused_where = "on every processor but x86-64, the only one here with non-canonical addresses"},
    {.name = "list-near-limit",
     .own_start = run_list_near_limit,
     .ends = "exit 0",
     .out = "Counts : (1, 1359871), solution 1359871\nNumber of paths possible : 1\n",
     .err = "",
     .refused_where = "under an emulator that takes an address-space limit without applying it"},
    {.name = "below-stack", .body = [] { write_below_stack(page - 8); }, .refused_where = mapped_below},
    {.name = "below-stack-lowest-byte", .body = [] { write_below_stack(page); }, .refused_where = mapped_below},
    {.name = "below-stack-past-the-page",
     .body = [] { write_below_stack(page + 1); },
     .ends = "signal SEGV",
     .err = "",
     .refused_where = mapped_below},
    {.name = "own-stack-large",
     .before = [] { own_alternate_stack(65536); },
     .body = overflow_on_own_stack,
     .out = "alternate stack kept\n"},
    {.name = "own-stack-small",
     .before = own_small_stack,
     .body = overflow_on_own_stack,
     .out = "alternate stack replaced\n",
     .refused_where = "where the kernel's least alternate stack already holds the handler"},
    {.name = "start-on-alternate-stack",
     .own_start = run_on_alternate_stack,
     .ends = "exit 0",
     .out = "address space kept\n",
     .err = "",
     .environment = "LD_BIND_NOW=1",
     .refused_where = "where the kernel takes no alternate stack smaller than the handler's"},
    {.name = "wild", .body = wild_write, .ends = "signal SEGV", .err = ""},
    {.name = "wild-no-descriptor",
     .before = fill_descriptors,
     .body = wild_write,
     .ends = "signal SEGV",
     .err = "",
     .descriptors = 64},
    {.name = "own-handler",
     .before = [] { std::signal(SIGSEGV, own_handler); },
     .body = wild_write,
     .ends = "exit 3",
     .err = "own handler\n",
     .under_sanitizer = true},
    // A signal that was sent and then ignored would end with "survived".
    {.name = "raise",
     .body =
         [] {
           raise(SIGSEGV);
           say("survived\n");
         },
     .ends = "signal SEGV",
     .err = ""},
    {.name = "kill",
     .body =
         [] {
           kill(getpid(), SIGBUS);
           say("survived\n");
         },
     .ends = "signal BUS",
     .err = ""},
    {.name = "tgkill",
     .body =
         [] {
           syscall(SYS_tgkill, getpid(), gettid(), SIGSEGV);
           say("survived\n");
         },
     .ends = "signal SEGV",
     .err = ""},
    // Only a fault that the kernel raised for an address names where the stack ran out: one sent by
    // a process (SI_QUEUE, SI_USER) or a SIGBUS the kernel sends on its own account (SI_KERNEL)
    // names the guard page for nothing.
    {.name = "queued-guard", .body = forged_fault<SIGSEGV, SI_QUEUE>, .ends = "signal SEGV", .err = ""},
    {.name = "sent-guard", .body = forged_fault<SIGSEGV, SI_USER>, .ends = "signal SEGV", .err = ""},
    {.name = "kernel-segv-far-from-the-bottom",
     .body = forged_forced_fault,
     .ends = "signal SEGV",
     .err = "",
     .emulator_refusal = emulators_own_fault},
    {.name = "kernel-bus-guard",
     .body = forged_fault<SIGBUS, SI_KERNEL>,
     .ends = "signal BUS",
     .err = "",
     .emulator_refusal = emulators_own_fault},
    {.name = "ignored",
     .before =
         [] {
           std::signal(SIGSEGV, SIG_IGN);
           std::signal(SIGBUS, SIG_IGN);
         },
     .body =
         [] {
           report_disposition(SIGSEGV, "SIGSEGV");
           report_disposition(SIGBUS, "SIGBUS");
         },
     .ends = "exit 0",
     .out = "SIGSEGV ignored\nSIGBUS ignored\n",
     .err = "",
     .under_sanitizer = true},
    {.name = "names",
     .body =
         [] {
           char comm[32] = {};
           if (std::FILE* f = std::fopen("/proc/self/comm", "r")) {
             if (std::fgets(comm, sizeof comm, f) == nullptr) comm[0] = '\0';
             std::fclose(f);
           }
           std::printf("process %sthread %.*s\n", comm, static_cast<int>(rt::thread_name().size()),
                       rt::thread_name().data());
         },
     .ends = "exit 0",
     .out = "process tarvik_faults\nthread main\n",
     .err = "",
     .emulator_refusal = named_after_the_emulator,
     .under_sanitizer = true},
    {.name = "alloc",
     .body =
         [] {
           rt::print("a line without its line feed");
           volatile std::size_t huge = testing_support::unmet_size;
           sink = reinterpret_cast<std::uintptr_t>(new char[huge]);
         },
     .err = "memory allocation of " + std::to_string(testing_support::unmet_size) + " bytes failed"},
    {.name = "alloc-nothrow",
     .body =
         [] {
           volatile std::size_t huge = testing_support::unmet_size;
           char* volatile p = new (std::nothrow) char[huge];  // Volatile, or the compiler may elide the pair.
           say(p == nullptr ? "null\n" : "allocated\n");
           delete[] p;
         },
     .ends = "exit 0",
     .out = "null\n",
     .err = ""},
};

}  // namespace

// The C library's close, seen first by every call in this program, the fault handler's too: in the
// row that asks for it, it sends SIGBUS to the process from inside the handler.
extern "C" int close(int fd) {
  if (bus_on_close != 0) kill(getpid(), SIGBUS);
  return static_cast<int>(syscall(SYS_close, fd));
}

namespace {

#ifdef TARVIK_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#ifdef TARVIK_STACK_UNPROBED
constexpr bool stack_probed = false;  // Configuring found the compiler's probing flags change no code.
#else
constexpr bool stack_probed = true;
#endif

constexpr std::string_view unprobed =
    "the compiler emits no stack probes for this target, as configuring measured: a frame larger than a page may "
    "leap past the guard page and end in a bare SIGSEGV";
constexpr std::string_view taken_over = "the sanitizer runtime takes over faults, stack overflow and allocation";

// Whatever the caller's limits, a row's stack ends within 8 MiB, and a runaway stops at 512 MiB
// of address space (not in a sanitizer's build, which reserves terabytes, nor in a 32-bit guest,
// whose emulator reserves its 4 GiB before it starts). Each run ends within a second; one that
// loops is killed, with all it started, after 20.
constexpr std::uint64_t row_stack = 8 * mib;
constexpr std::uint64_t row_address_space = 512 * mib;
constexpr int run_seconds = 20;

// The words that start a program of this build here when this processor cannot run it itself,
// as TARVIK_EMULATOR gives them, separated by spaces: none where it runs as it is.
std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const char* emulator = std::getenv("TARVIK_EMULATOR");
  for (std::string_view rest = emulator != nullptr ? emulator : ""; !rest.empty();) {
    const std::size_t word = rest.find(' ');
    if (word != 0) words.emplace_back(rest.substr(0, word));
    rest = word == std::string_view::npos ? "" : rest.substr(word + 1);
  }
  return words;
}

// The command that hides /proc from the rest of its words, for the rows that need it hidden
// under an emulator, whose own threads keep the process from hiding it itself.
const std::vector<std::string> proc_hiding_prefix = {
    "unshare", "-Urm", "sh", "-c", "mount -t tmpfs none /proc && exec \"$@\"", "sh"};

// How a run ended, in the rows' words, and what it wrote.
struct Ran {
  std::string ending;
  std::string out, err;
};

std::string ending_of(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  const char* name = sigabbrev_np(WTERMSIG(status));
  return "signal " + (name != nullptr ? std::string(name) : std::to_string(WTERMSIG(status)));
}

// In the child, before it runs `command`: its own process group, the row's limits, signals at
// their defaults (the mask stays the caller's), no descriptor beyond the three standard ones,
// and the row's environment.
[[noreturn]] void start_row(const Row& row, const std::vector<std::string>& command, bool hide, int out, int err) {
  setpgid(0, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  const bool emulated = !emulator_words().empty();
  // Soft limits, which a prefix may raise again up to the caller's hard ones.
  const auto limit = [](int resource, std::uint64_t value) {
    rlimit bound{};
    getrlimit(resource, &bound);
    bound.rlim_cur = static_cast<rlim_t>(value);
    if (setrlimit(resource, &bound) != 0) {
      std::fprintf(stderr, "cannot set resource limit %d: %s\n", resource, std::strerror(errno));
      _exit(126);
    }
  };
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_STACK, row_stack);
  if (!sanitized && !(emulated && sizeof(void*) < 8)) limit(RLIMIT_AS, row_address_space);
  if (row.descriptors != unlimited) limit(RLIMIT_NOFILE, row.descriptors);
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  // The runtime's message takes another form where this is set; a row that wants it sets it.
  unsetenv(backtrace_variable);
  unsetenv("TARVIK_EMULATOR");
  if (!row.environment.empty()) putenv(strdup(std::string(row.environment).c_str()));
  if (hide) hide_proc();  // For the command too: the namespaces outlive the exec.
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// Runs `command` once as the row arranges it, and waits for it, `run_seconds` at most.
Ran run_once(const Row& row, const std::vector<std::string>& command, bool hide) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) start_row(row, command, hide, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  Ran ran;
  pollfd open_ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&ran.out, &ran.err};
  const std::time_t deadline = std::time(nullptr) + run_seconds;
  bool timed_out = false;
  while (open_ends[0].fd >= 0 || open_ends[1].fd >= 0) {
    const std::time_t left = deadline - std::time(nullptr);
    if (left <= 0) {
      timed_out = true;
      break;
    }
    if (poll(open_ends, 2, static_cast<int>(left) * 1000) < 0 && errno != EINTR) std::abort();
    for (int i = 0; i != 2; ++i) {
      if (open_ends[i].fd < 0 || open_ends[i].revents == 0) continue;
      char data[4096];
      const ssize_t n = read(open_ends[i].fd, data, sizeof data);
      if (n > 0) {
        texts[i]->append(data, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(open_ends[i].fd);
        open_ends[i].fd = -1;
      }
    }
  }
  if (timed_out) kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  for (const pollfd& end : open_ends)
    if (end.fd >= 0) close(end.fd);
  ran.ending = timed_out ? "killed after " + std::to_string(run_seconds) + " s" : ending_of(status);
  // The emulator's own line about the signal that ended its guest, which may follow a line that
  // the program left without its line feed, is not the program's.
  const std::string note = "qemu: uncaught target signal ";
  for (std::size_t at; (at = ran.err.find(note)) != std::string::npos;) {
    const std::size_t end = ran.err.find('\n', at);
    ran.err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return ran;
}

// `text` as a C string literal would give it, cut at 400 characters.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  for (const char c : text.substr(0, 400)) {
    if (c == '\n') {
      q += "\\n";
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else {
      q += c;
    }
  }
  return q + (text.size() > 400 ? "\"..." : "\"");
}

// How a run differs from what the row says, a line for each part that differs; empty when it holds.
std::string difference(const Row& row, const Ran& ran) {
  std::string lines;
  if (ran.ending != row.ends) lines += "ended with " + ran.ending + ", wanted " + std::string(row.ends) + "\n";
  if (ran.out != row.out) lines += "standard output " + quoted(ran.out) + ", wanted " + quoted(row.out) + "\n";
  if (ran.err != row.err) lines += "standard error " + quoted(ran.err) + ", wanted " + quoted(row.err) + "\n";
  return lines;
}

// How a row came out: held, failed (with how, in lines) or skipped (with why, in one line).
struct Outcome {
  enum { held, failed, skipped } kind = held;
  std::string detail;
};

// Runs `row` as often as it says, each run in a child started as `prefix`, then this program
// (`self`, through the emulator if there is one) with the row's name, and holds each run to the
// row: the first that does not hold decides. A row that cannot hold here skips without a run.
Outcome judge(const Row& row, const std::string& self, const std::vector<std::string>& prefix) {
  const bool emulated = !emulator_words().empty();
  if (sanitized && !row.under_sanitizer) return {Outcome::skipped, std::string(taken_over)};
  if (emulated && !row.emulator_refusal.empty()) return {Outcome::skipped, std::string(row.emulator_refusal)};
  if (row.large_frames && !stack_probed) return {Outcome::skipped, std::string(unprobed)};
  std::vector<std::string> command = prefix;
  for (const std::string& word : emulator_words()) command.push_back(word);
  command.push_back(self);
  command.emplace_back(row.name);
  // Where no prefix hides /proc, the child hides it before it starts the row.
  const bool hide = row.proc_hidden && prefix.empty() && access("/proc/self/maps", F_OK) == 0;
  for (int run = 1; run <= row.runs; ++run) {
    const Ran ran = run_once(row, command, hide);
    const std::string of = row.runs == 1 ? "" : "run " + std::to_string(run) + " of " + std::to_string(row.runs) + ": ";
    if (ran.ending == "exit 77") {
      const std::string why = of + ran.out.substr(0, ran.out.find('\n'));
      if (row.refused_where.empty())
        return {Outcome::failed, "skipped, though the row states no refusal: " + why + "\n"};
      return {Outcome::skipped, why + " (refused " + std::string(row.refused_where) + ")"};
    }
    const std::string differs = difference(row, ran);
    if (!differs.empty()) return {Outcome::failed, of + differs};
  }
  return {};
}

// The rows that are faults, not probes, in the table's order.
std::vector<const Row*> fault_rows() {
  std::vector<const Row*> faults;
  for (const Row& row : rows)
    if (!row.ends.empty()) faults.push_back(&row);
  return faults;
}

// The table, one row a line: its name and how it must end (for whoever reads the table: `--run`
// judges the ending itself), then, for a row that needs /proc hidden, the words of the prefix
// that hides it, each field after a tab.
void print_table() {
  for (const Row* row : fault_rows()) {
    std::printf("%.*s\t%.*s", static_cast<int>(row->name.size()), row->name.data(), static_cast<int>(row->ends.size()),
                row->ends.data());
    if (row->proc_hidden)
      for (const std::string& word : proc_hiding_prefix) std::printf("\t%s", word.c_str());
    std::putchar('\n');
  }
}

// Every row judged in turn, each on a line of its own, with how a failed one differs indented
// on standard error below it; then the rows that failed, if any, and the count of each outcome.
int run_all(const std::string& self, const std::vector<std::string>& prefix) {
  std::string failed;
  int held = 0, skipped = 0;
  for (const Row* row : fault_rows()) {
    const Outcome outcome = judge(*row, self, row->proc_hidden ? prefix : std::vector<std::string>{});
    const std::string name(row->name);
    if (outcome.kind == Outcome::held) {
      ++held;
      std::printf("%s: held\n", name.c_str());
    } else if (outcome.kind == Outcome::skipped) {
      ++skipped;
      std::printf("%s: skipped: %s\n", name.c_str(), outcome.detail.c_str());
    } else {
      failed += " " + name;
      std::printf("%s: failed\n", name.c_str());
      std::fflush(stdout);
      for (std::size_t at = 0, end; at < outcome.detail.size(); at = end + 1) {
        end = outcome.detail.find('\n', at);
        std::fprintf(stderr, "    %s\n", outcome.detail.substr(at, end - at).c_str());
      }
    }
    std::fflush(nullptr);
  }
  const int failures = static_cast<int>(std::count(failed.begin(), failed.end(), ' '));
  if (failures != 0) std::printf("failed rows:%s\n", failed.c_str());
  std::printf("%d held, %d failed, %d skipped\n", held, failures, skipped);
  return std::fflush(stdout) == 0 && failures == 0 ? 0 : 1;
}

[[noreturn]] void usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s ROW | --run ROW [PREFIX...] | --run-all [PREFIX...] | --list, where ROW names one of the "
               "fault program's rows\n",
               self);
  std::exit(2);
}

}  // namespace

// `tarvik_faults ROW` runs the row in this very process, as it starts: what the runner's child
// does. `--run ROW [PREFIX...]` runs it in a child as the row arranges it, started by the words
// PREFIX when given, and says how it came out: status 0 where it held, 1 where it did not (how,
// on standard error), 77 where it cannot hold here (why, on a line "SKIP: REASON"). `--run-all
// [PREFIX...]` runs every row so, with PREFIX before those that need /proc hidden, and ends with
// status 0 only if none failed. The words of TARVIK_EMULATOR, when set, start each child.
int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto row_named = [&](std::string_view name) {
    const std::vector<const Row*> faults = fault_rows();
    const auto found = std::find_if(faults.begin(), faults.end(), [&](const Row* r) { return r->name == name; });
    return found == faults.end() ? nullptr : *found;
  };
  const auto words_after = [&](std::size_t first) { return std::vector<std::string>(argv + 1 + first, argv + argc); };
  if (args.size() == 1 && args[0] == "--list") {
    print_table();
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!args.empty() && args[0] == "--run-all") return run_all(argv[0], words_after(1));
  if (args.size() >= 2 && args[0] == "--run") {
    const Row* row = row_named(args[1]);
    if (row == nullptr) usage(argv[0]);
    const Outcome outcome = judge(*row, argv[0], words_after(2));
    if (outcome.kind == Outcome::skipped) std::printf("SKIP: %s\n", outcome.detail.c_str());
    if (outcome.kind == Outcome::failed) std::fprintf(stderr, "%s: %s", argv[2], outcome.detail.c_str());
    std::fflush(nullptr);
    return outcome.kind == Outcome::held ? 0 : outcome.kind == Outcome::skipped ? 77 : 1;
  }
  const Row* row = args.size() != 1 ? std::end(rows)
                                    : std::find_if(std::begin(rows), std::end(rows),
                                                   [&](const Row& r) { return r.name == args[0]; });
  if (row == std::end(rows)) usage(argv[0]);
  if (row->before != nullptr) row->before();
  if (row->own_start != nullptr) return row->own_start();
  return rt::start(backtrace_variable, row->body);
}
