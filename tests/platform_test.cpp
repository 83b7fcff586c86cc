// What the start-up code and the runtime promise under faults: stack overflow, wild writes,
// unmet allocations, dispositions set by others, lost output, and no leak on any way out.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "list_file.h"
#include "process.h"
#include "target.h"

using testing_support::Ended;
using testing_support::Limit;
using testing_support::Options;
using testing_support::run;
using testing_support::strace_unavailable;
using testing_support::temp_file;

namespace {

const std::string line1 = "Counts : (3, 2), solution 6\n";

bool installed(const char* path) { return access(path, X_OK) == 0; }

#ifdef TARVIK_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#ifdef TARVIK_COVERAGE
constexpr bool coverage = true;  // Every process writes its coverage profile when it exits.
#else
constexpr bool coverage = false;
#endif
#ifdef TARVIK_STACK_UNPROBED
[[maybe_unused]] constexpr bool stack_probed = false;  // Configuring found the compiler's probing flags change no code.
#else
[[maybe_unused]] constexpr bool stack_probed = true;
#endif

constexpr rlim_t mib = rlim_t{1} << 20;

// Why most rows cannot hold in a sanitizer's build.
constexpr const char* taken_over = "the sanitizer runtime takes over faults, stack overflow and allocation";

// The emulator's words, as the fault program takes them to start its rows; empty for none.
#ifdef TARVIK_EMULATOR
const std::string emulator_words = TARVIK_EMULATOR;
#else
const std::string emulator_words;
#endif

// The fault program's own verdict on its row `name`, run in a child of its own started by the
// words `prefix`, with this test's `options` for the runner itself (its signal mask, its
// environment), which its child inherits.
Ended run_row(const std::string& name, const std::vector<std::string>& prefix = {}, Options options = {}) {
  std::vector<std::string> argv = {TARVIK_FAULTS, "--run", name};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  if (!emulator_words.empty()) options.environment.push_back("TARVIK_EMULATOR=" + emulator_words);
  return run(argv, options);
}

// The row held, as the fault program judged it, or skipped with its reason.
void expect_held(const std::string& what, const Ended& ended) {
  SCOPED_TRACE(what);
  if (ended.exited && ended.code == 77) GTEST_SKIP() << ended.out;
  EXPECT_TRUE(ended.exited && ended.code == 0) << "status " << ended.code << ":\n" << ended.err << ended.out;
}

// The smallest address-space limit, to 64 KiB, under which `argv` exits with status 0: what it
// needs at its peak, measured rather than guessed.
rlim_t smallest_address_space(const std::vector<std::string>& argv, Options options) {
  const rlim_t step = 64 << 10;
  rlim_t fails = 0;
  rlim_t passes = 1024 * mib;
  options.limits.push_back({RLIMIT_AS, passes});
  const auto passes_under = [&](rlim_t limit) {
    options.limits.back().value = limit;
    const Ended ended = run(argv, options);
    return ended.exited && ended.code == 0;
  };
  if (!passes_under(passes)) {
    ADD_FAILURE() << argv[0] << " fails even under a limit of " << passes / mib << " MiB";
    return passes;
  }
  while (passes - fails > step) {
    const rlim_t middle = (fails + passes) / 2 / step * step;
    (passes_under(middle) ? passes : fails) = middle;
  }
  return passes;
}

// Rows started in ways that `--run` alone does not: a mask inherited from the parent, which
// does not keep the handler from its faults, and a start through the dynamic loader named
// explicitly, so that the auxiliary vector that start-up reads the page size and the signal
// frame's size from is the one the loader passes on, with an environment of more than a page
// above the stack's first frame. How each must end is the fault program's.
TEST(Faults, RowsHoldHoweverTheyAreStarted) {
  if (sanitized) GTEST_SKIP() << taken_over;
  for (const char* row : {"overflow", "wild"}) {
    Options blocked;
    blocked.blocked_signals = {SIGSEGV, SIGBUS};
    expect_held(row + std::string(" with SIGSEGV and SIGBUS blocked"), run_row(row, {}, blocked));
  }
  const std::string loader = testing_support::interpreter(TARVIK_FAULTS);
  ASSERT_FALSE(loader.empty()) << TARVIK_FAULTS << " names no loader: the loader row cannot run";
  ASSERT_TRUE(installed(testing_support::on_host(loader).c_str())) << loader << " is missing";
  Options padded;
  padded.inherit_environment = false;
  padded.environment = {"PAD=" + std::string(5000, 'x')};
  // Under an emulator the loader, a program of the target, is what the emulator starts: the
  // prefix names the emulator, and the runner is told of none.
  std::vector<std::string> argv = {TARVIK_FAULTS, "--run", "overflow"};
  std::istringstream emulator(emulator_words);
  for (std::string word; emulator >> word;) argv.push_back(word);
  argv.push_back(testing_support::on_host(loader));
  expect_held("overflow started by the loader", run(argv, padded));
}

// Rows that need an arrangement measured here, which the system may refuse, each a test of its
// own that skips with the reason: the words to start the row with, given to `--run` as its prefix.
struct ArrangedFault {
  std::string name;
  std::function<std::vector<std::string>(std::string& refused)> prefix;  // Says in `refused` why it cannot run.
};

void PrintTo(const ArrangedFault& a, std::ostream* out) { *out << a.name; }

const ArrangedFault arranged_faults[] = {
    {"unlimited stack stopped by an address-space limit",
     [](std::string& refused) -> std::vector<std::string> {
       rlimit stack{};
       if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_max != RLIM_INFINITY) {
         refused = "the stack size limit's hard limit is finite here";
         return {};
       }
       Options names;
       names.limits = {{RLIMIT_STACK, RLIM_INFINITY}};
       // Only a stack that grows on demand meets the limit; a stack mapped whole at its start, as
       // an emulator maps its guest's, overflows at its own size whatever the limit.
       const Ended grows = run({TARVIK_FAULTS, "stack-grows"}, names);
       if (grows.out != "stack grows\n") {
         refused = "the stack does not grow on demand here (" + grows.out.substr(0, grows.out.find('\n')) +
                   "): an address-space limit cannot be what stops it";
         return {};
       }
       // Room for start-up, and 16 MiB for the stack to grow into before the limit stops it.
       const rlim_t needed = smallest_address_space({TARVIK_FAULTS, "names"}, names);
       return {"sh", "-c",
               "ulimit -s unlimited && ulimit -v " + std::to_string((needed + 16 * mib) / 1024) + " && exec \"$@\"",
               "sh"};
     }},
    {"started by the loader named by a path whose top string ends on a page boundary",
     [](std::string& refused) -> std::vector<std::string> {
       const std::string loader = testing_support::interpreter(TARVIK_FAULTS);
       if (testing_support::emulated()) {
         refused = "under an emulator the emulator lays out the program's stack";
       } else if (loader.empty()) {
         refused = "the fault program names no loader";
       } else if (!installed(loader.c_str())) {
         refused = loader + " is missing";
       }
       if (!refused.empty()) return {};  // The path below is built from the loader's.
       // The kernel copies the path with its null to the stack's top, just below an end mark of one
       // of its own pointers (8 bytes: a 64-bit kernel's, which runs 32-bit programs as well): a
       // path that fills the rest of the top page leaves the string below it ending on a page
       // boundary. Repeated slashes name the same file.
       const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
       constexpr std::size_t end_mark = 8;
       const std::size_t path_length = page - end_mark - 1;
       if (page < 2 * end_mark || path_length >= PATH_MAX) {
         refused = "with pages of " + std::to_string(page) + " bytes the path would take " +
                   std::to_string(path_length + 1) + " bytes, past PATH_MAX (" + std::to_string(PATH_MAX) + ")";
         return {};
       }
       return {std::string(path_length - loader.size() + 1, '/') + loader.substr(1)};
     }},
};

class FaultsArranged : public testing::TestWithParam<ArrangedFault> {};

TEST_P(FaultsArranged, EndAsTheFaultProgramSays) {
  if (sanitized) GTEST_SKIP() << taken_over;
  std::string refused;
  const std::vector<std::string> prefix = GetParam().prefix(refused);
  if (!refused.empty()) GTEST_SKIP() << refused;
  expect_held(GetParam().name, run_row("overflow", prefix));
}

INSTANTIATE_TEST_SUITE_P(, FaultsArranged, testing::ValuesIn(arranged_faults),
                         [](const testing::TestParamInfo<ArrangedFault>& row) {
                           std::string name;
                           for (const char ch : row.param.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A tracer that makes the kernel send SIGSEGV as the first line is written: no faulting
// instruction runs again, so the handler must end the process by the signal itself, before the
// second line.
TEST(Faults, SignalSentByTheKernelForATracerEndsTheProcess) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over SIGSEGV";
  const auto ended =
      testing_support::run_injecting_write_faults("signal=SEGV:when=1", {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
  if (!ended) GTEST_SKIP() << strace_unavailable;
  EXPECT_FALSE(ended->exited);
  EXPECT_EQ(ended->code, SIGSEGV);
  EXPECT_EQ(ended->out, line1);
  EXPECT_EQ(ended->err, "");
}

TEST(FaultProgram, UnknownRowIsAnError) {
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {TARVIK_FAULTS, "no-such-row"}, {TARVIK_FAULTS}, {TARVIK_FAULTS, "--run", "no-such-row"}}) {
    SCOPED_TRACE(argv.size() >= 2 ? argv.back() : "no row");
    const Ended ended = run(argv);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 2);
    EXPECT_EQ(ended.out, "");
    EXPECT_NE(ended.err.find("ROW names one of the fault program's rows"), std::string::npos) << ended.err;
  }
}

// The fault program's judge holds a run to all of the row, each part of it whole: a run started
// through a prefix that adds to what the row wrote, or takes what the row needs, or skips without
// the row's leave, fails and says how; a skip the row allows is a skip.
TEST(FaultProgram, RunHoldsEveryPartOfTheRow) {
  if (sanitized) GTEST_SKIP() << taken_over;
  const struct {
    const char* what;
    std::string row;
    std::vector<std::string> prefix;
    int code;
    std::string said;  // Found in standard error, or for a skip in standard output.
  } cases[] = {
      {"standard error with a line after the row's",
       "alloc-nothrow",
       {"sh", "-c", "\"$@\"; echo after >&2", "sh"},
       1,
       "standard error \"after\\n\", wanted \"\""},
      {"standard output with a line before the row's",
       "alloc-nothrow",
       {"sh", "-c", "echo before; exec \"$@\"", "sh"},
       1,
       "standard output \"before\\nnull\\n\""},
      {"the overflow message with a line after it",
       "overflow",
       {"sh", "-c", "\"$@\"; echo after >&2; kill -ABRT $$", "sh"},
       1,
       "after"},
      {"a row started without the environment it needs",
       "start-on-alternate-stack",
       {"env", "-u", "LD_BIND_NOW"},
       1,
       "started without LD_BIND_NOW"},
      {"a skip where the row states no refusal",
       "overflow",
       {"sh", "-c", "echo 'cannot do it: no'; exit 77", "sh"},
       1,
       "the row states no refusal"},
      {"a skip where the row allows one",
       "non-canonical",
       {"sh", "-c", "echo 'cannot do it: no'; exit 77", "sh"},
       77,
       "SKIP: cannot do it: no (refused "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended ended = run_row(c.row, c.prefix);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, c.code) << ended.err << ended.out;
    EXPECT_NE((c.code == 77 ? ended.out : ended.err).find(c.said), std::string::npos) << ended.err << ended.out;
  }
}

TEST(FinalWriteOut, LostLineIsAFailureUnlessTheReaderHasGone) {
  {
    SCOPED_TRACE("file size limit reached by line 2");
    Options options;
    options.limits = {{RLIMIT_FSIZE, line1.size()}};
    options.ignored_signals = {SIGXFSZ};
    const Ended ended = run({TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")}, options);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 101);
    EXPECT_EQ(ended.out, line1);
    EXPECT_EQ(ended.err.rfind("thread 'main' panicked at 'failed printing to stdout: File too large (os error 27)', "
                              "src/rt/stdout.cpp:",
                              0),
              0u)
        << ended.err;
  }
  {
    // At its default action, the kernel's SIGXFSZ ends the process before the write returns.
    SCOPED_TRACE("file size limit reached by line 2, SIGXFSZ at its default");
    Options options;
    options.limits = {{RLIMIT_FSIZE, line1.size()}};
    const Ended ended = run({TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")}, options);
    EXPECT_FALSE(ended.exited);
    EXPECT_EQ(ended.code, SIGXFSZ);
    EXPECT_EQ(ended.out, line1);
    EXPECT_EQ(ended.err, "");
  }
  // Through strace, which makes writes fail: line 1 is write 1, line 2 write 2, and the
  // end-of-run write-out, trying line 2 again, write 3.
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << strace_unavailable;
  const struct {
    const char* name;
    const char* inject;
    int code;
    std::string err;  // What standard error begins with.
  } injected[] = {
      // The write-out reports line 2 lost, and nothing more is written: not line 2 after it.
      {"disk full for line 2 and the end-of-run write-out", "error=ENOSPC:when=2..3", 101,
       "thread 'main' panicked at 'failed printing to stdout: No space left on device (os error 28)', "
       "src/rt/stdout.cpp:"},
      {"reader gone after line 1", "error=EPIPE:when=2+", 0, ""},
  };
  for (const auto& c : injected) {
    SCOPED_TRACE(c.name);
    const auto ended =
        testing_support::run_injecting_write_faults(c.inject, {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, c.code);
    EXPECT_EQ(ended->out, line1);
    if (c.err.empty()) {
      EXPECT_EQ(ended->err, "");
    } else {
      EXPECT_EQ(ended->err.rfind(c.err, 0), 0u) << ended->err;
    }
  }
}

// The replacement allocator is an object of every executable, not a member of an archive that the
// linker may leave out: the shipped binary holds its message.
TEST(Linking, ShippedBinaryHoldsTheReplacementAllocator) {
  if (sanitized) GTEST_SKIP() << "a sanitizer build is not the shipped binary";
  const std::string binary = testing_support::read_file(TARVIK_BIN);
  ASSERT_FALSE(binary.empty());
  EXPECT_NE(binary.find("memory allocation of "), std::string::npos);
}

// A list too long for the address space left: the list's block, asked for by the single-object
// operator new that the standard containers use, cannot be met, and the size asked for is named.
// The limit leaves 24 MiB above what a tiny list needs at its peak: room for the text of 3.9
// million lines of "1" (7.8 MB, 20 MiB at most while it grows) and not for its 31.2 MB list.
TEST(Allocation, UnmetRequestOfAWholeRunEndsWithTheMessageAndAbort) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over allocation and needs terabytes of address space";
  if (testing_support::emulated())
    GTEST_SKIP() << "under an emulator the address-space limit bounds the emulator, whose own mappings vary with it";
  const rlim_t tiny = smallest_address_space({TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")}, {});
  const std::size_t lines = 3'900'000;
  std::string list;
  for (std::size_t i = 0; i != lines; ++i) list += "1\n";
  Options options;
  options.limits = {{RLIMIT_AS, tiny + 24 * mib}};
  const Ended ended = run({TARVIK_FROM_FILE, temp_file(list)}, options);
  EXPECT_FALSE(ended.exited);
  EXPECT_EQ(ended.code, SIGABRT);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, "memory allocation of " + std::to_string((lines + 1) * 8) + " bytes failed");
}

// The sort's bitmap, half a byte a value, asked for last at the run's peak: under a limit 64 KiB
// below the least that the run passes, the bitmap of 5 million values (2.5 MB), larger than
// anything a huge page's rounding takes before it, is the request that cannot be met.
TEST(Allocation, UnmetBitmapOfTheSortEndsWithTheMessageAndAbort) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over allocation and needs terabytes of address space";
  if (testing_support::emulated())
    GTEST_SKIP() << "under an emulator the address-space limit bounds the emulator, whose own mappings vary with it";
  const std::size_t values = 5'000'000;
  std::string list;
  for (std::size_t i = 0; i != values; ++i) list += std::to_string(3 * i + 1) + "\n";
  const std::string file = temp_file(list);
  const rlim_t passes = smallest_address_space({TARVIK_FROM_FILE, file}, {});
  Options options;
  options.limits = {{RLIMIT_AS, passes - (64 << 10)}};
  const Ended ended = run({TARVIK_FROM_FILE, file}, options);
  EXPECT_FALSE(ended.exited);
  EXPECT_EQ(ended.code, SIGABRT);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, "memory allocation of " + std::to_string((4 * values + 63) / 64 * 8) + " bytes failed");
}

// A block of 2 MiB or more is advised for huge pages, whole and aligned: here the list of a
// climbing chain of 300,000 values (2.4 MB).
TEST(Allocation, LargeBlocksAreAdvisedForHugePages) {
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << strace_unavailable;
  std::string list;
  for (int i = 0; i != 300'000; ++i) list += std::to_string(3 * i + 1) + "\n";
  const std::string trace = temp_file("");
  const Ended ended =
      testing_support::run_under_strace({"-e", "trace=madvise", "-o", trace}, {TARVIK_FROM_FILE, temp_file(list)});
  EXPECT_TRUE(ended.exited && ended.code == 0) << ended.err;
  std::istringstream lines(testing_support::read_file(trace));
  const unsigned long huge_page = 2 * mib;
  int advised = 0;
  for (std::string line; std::getline(lines, line);) {
    unsigned long address = 0, length = 0;
    if (line.find("MADV_HUGEPAGE") == std::string::npos ||
        std::sscanf(line.c_str(), "madvise(%lx, %lu,", &address, &length) != 2)
      continue;
    ++advised;
    EXPECT_EQ(address % huge_page, 0u) << line;
    EXPECT_EQ(length % huge_page, 0u) << line;
  }
  EXPECT_GT(advised, 0) << testing_support::read_file(trace);
}

// The overflow rows rely on every frame's pages being probed, whatever flags a build adds.
TEST(Build, EveryCompileCommandProbesTheStack) {
  const std::string commands = testing_support::read_file(PROJECT_BINARY_DIR "/compile_commands.json");
  if (commands.empty()) GTEST_SKIP() << "this build writes no compile_commands.json";
  std::istringstream lines(commands);
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"command\"") == std::string::npos) continue;
    ++seen;
    EXPECT_NE(line.find(" -fstack-clash-protection"), std::string::npos) << line;
  }
  EXPECT_GT(seen, 0) << "no compile command found";
}

// The megabyte rows skip, consistently, wherever configuring measured no probing: on x86-64 GCC
// probes, and a measurement that found otherwise would only hide those rows.
TEST(Build, ProbingIsMeasuredWhereTheCompilerProbes) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  EXPECT_TRUE(stack_probed) << "configuring measured no stack probes for x86-64 with GCC, which probes";
#else
  GTEST_SKIP() << "only GCC for x86-64 is known here to probe the stack";
#endif
}

// However the shell that runs the tests was set up, a fault row's limits are its own: under an
// unlimited stack inherited from the tests, the overflow still ends within its 8 MiB stack.
TEST(TestSupport, FaultChildrenSetTheirOwnLimitsWhateverTheyInherit) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over stack overflow";
  rlimit inherited{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &inherited), 0);
  if (inherited.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the stack size limit's hard limit is finite here";
  rlimit unlimited = inherited;
  unlimited.rlim_cur = RLIM_INFINITY;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &unlimited), 0);
  // Were the stack limit lost, the address-space bound would still stop the child, at 512 MiB.
  const Ended ended = run_row("overflow");
  setrlimit(RLIMIT_STACK, &inherited);
  expect_held("overflow under an unlimited stack", ended);
  EXPECT_LT(ended.peak_resident_kib, 64 << 10) << "the child's stack grew past its limit";
}

// A child that hangs is killed with what it started, and the test fails instead of holding CI.
TEST(TestSupport, ChildThatOutlivesItsTimeLimitIsKilledAndFails) {
  Options options;
  options.time_limit = 1;
  Ended ended{};
  EXPECT_NONFATAL_FAILURE(ended = run({"/bin/sh", "-c", "sleep 30 & sleep 30"}, options), "was killed");
  EXPECT_FALSE(ended.exited);
  EXPECT_EQ(ended.code, SIGKILL);
}

TEST(Linking, ShippedBinaryNeedsOnlyTheCLibraryAndItsCompanions) {
  if (sanitized) GTEST_SKIP() << "a sanitizer build links the sanitizer runtime; it is not the shipped binary";
  const std::string readelf = testing_support::find_program("readelf");
  if (readelf.empty()) GTEST_SKIP() << "readelf is not installed";
  const std::string listing = temp_file("");
  ASSERT_EQ(std::system((readelf + " -d " TARVIK_BIN " > " + listing).c_str()), 0);
  // The loader's name differs with the processor; the binary names its own.
  const std::string loader = testing_support::interpreter(TARVIK_BIN);
  ASSERT_FALSE(loader.empty()) << "the binary names no loader";
  const std::set<std::string> allowed = {"libc.so.6",       "libm.so.6",     "libdl.so.2",
                                         "libpthread.so.0", "libgcc_s.so.1", loader.substr(loader.rfind('/') + 1)};
  std::istringstream lines(testing_support::read_file(listing));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.find(']');
    ASSERT_NE(open, std::string::npos) << line;
    const std::string library = line.substr(open + 1, close - open - 1);
    EXPECT_TRUE(allowed.count(library)) << "needs " << library;
  }
}

// Everything the program needs is compiled into it: the only files opened are the ones the
// dynamic loader opens to find the C library.
TEST(Linking, ShippedBinaryOpensOnlyWhatTheLoaderNeeds) {
  if (sanitized) GTEST_SKIP() << "a sanitizer build's runtime opens files of its own";
  if (coverage) GTEST_SKIP() << "a coverage build opens the file its profile goes to";
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << strace_unavailable;
#if !TARVIK_LIST_BUILT_IN
  GTEST_SKIP() << "the build embeds " TARVIK_LIST_PATH " (TARVIK_LIST), not the built-in list, whose run completes";
#endif
  const std::string trace = temp_file("");
  const Ended ended =
      testing_support::run_under_strace({"-f", "-e", "trace=open,openat,openat2,creat", "-o", trace}, {TARVIK_BIN});
  EXPECT_TRUE(ended.exited && ended.code == 0) << ended.err;
  std::istringstream lines(testing_support::read_file(trace));
  int opens = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find('"');
    if (open == std::string::npos) continue;
    const std::string path = line.substr(open + 1, line.find('"', open + 1) - open - 1);
    ++opens;
    EXPECT_TRUE(path == "/etc/ld.so.cache" || path.find(".so") != std::string::npos) << line;
  }
  EXPECT_GT(opens, 0) << "the trace saw no open at all, not even the loader's";
}

// valgrind, when it is installed and can start the programs under test, or why not. It runs only
// programs of its own processor, and a cross build's run under an emulator. Whether it can start
// one is found by trying, once: for a 32-bit x86 program it needs the symbols of that C library's
// loader, which Debian ships only in the debug package of a foreign architecture. Only valgrind's
// own start-up failure refuses; a program that valgrind fails on fails its test.
struct Valgrind {
  std::string path;     // Empty when it cannot run the programs under test.
  std::string refused;  // Why not.
};

const Valgrind& valgrind_here() {
  static const Valgrind found = [] {
    Valgrind v;
    if (testing_support::emulated()) {
      v.refused = "the programs under test run under an emulator, which valgrind cannot run";
      return v;
    }
    v.path = testing_support::find_program("valgrind");
    if (v.path.empty()) {
      v.refused = "valgrind is not installed";
      return v;
    }
    const std::string err = run({v.path, "-q", TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")}).err;
    const std::size_t at = err.find("Fatal error at startup");
    if (at == std::string::npos) return v;
    // Its own words, up to the fixes it suggests, without its line prefixes.
    std::istringstream lines(err.substr(at, err.find("Possible fixes") - at));
    v.refused = "valgrind cannot start the programs under test:";
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      for (std::string word; words >> word;)
        if (word != "valgrind:") v.refused += " " + word;
    }
    v.path.clear();
    return v;
  }();
  return found;
}

std::string valgrind() { return valgrind_here().path; }

// Every way the whole program can end, checked for memory errors and for blocks left behind.
TEST(Valgrind, NoWayOutLosesABlock) {
  if (sanitized) GTEST_SKIP() << "valgrind cannot run a sanitizer build";
  if (coverage) GTEST_SKIP() << "a coverage build's profile runtime allocates and writes at exit";
  if (valgrind().empty()) GTEST_SKIP() << valgrind_here().refused;
  std::string one_to_74;
  for (int v = 1; v <= 74; ++v) one_to_74 += std::to_string(v) + "\n";
  const struct {
    std::string list;
    int code;
  } cases[] = {
      {"1\n2\n3\n6\n", 0},
      {"1\n\n", 101},                   // Empty
      {"1\nx\n", 101},                  // InvalidDigit
      {"99999999999999999999\n", 101},  // Overflow
      {"1\n1\n", 101},                  // step of zero
      {"1\n4\n2\n", 101},               // not ascending
      {"3\n6\n", 101},                  // no one-step
      {"1\n2\n", 101},                  // no three-step
      {one_to_74 + "77\n", 101},        // path count's addition overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list.substr(0, 20)));
    const Ended ended =
        run({valgrind(), "-q", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
             "--show-leak-kinds=definite,indirect", "--error-exitcode=9", TARVIK_FROM_FILE, temp_file(c.list)});
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, c.code) << ended.err;
    EXPECT_EQ(ended.err.find("=="), std::string::npos) << ended.err;
  }
}

// Reading, sorting and both analyses allocate a fixed number of blocks, whatever the length: a
// per-value allocation would show as thousands more. Both lists fit one read of the test program
// and take the same sort, so their counts must match exactly.
TEST(Valgrind, AllocationsDoNotGrowWithTheList) {
  if (sanitized) GTEST_SKIP() << "valgrind cannot run a sanitizer build";
  if (coverage) GTEST_SKIP() << "a coverage build's profile runtime allocates and writes at exit";
  if (valgrind().empty()) GTEST_SKIP() << valgrind_here().refused;
  const auto allocations = [](int values) {
    std::string list;
    for (int i = 0, v = 0; i < values; ++i) list += std::to_string(v += i % 2 == 0 ? 1 : 3) + "\n";
    const Ended ended = run({valgrind(), TARVIK_FROM_FILE, temp_file(list)});
    EXPECT_EQ(ended.code, 0) << ended.err;
    const std::size_t at = ended.err.find(" allocs,");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no heap summary in: " << ended.err;
      return std::string();
    }
    const std::size_t from = ended.err.rfind(' ', at - 1) + 1;
    return ended.err.substr(from, at - from);
  };
  const std::string few = allocations(2000);
  EXPECT_FALSE(few.empty());
  EXPECT_EQ(allocations(10000), few);
}

}  // namespace
