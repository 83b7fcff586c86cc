// What the start-up code and the runtime promise under faults: stack overflow, wild writes,
// unmet allocations, dispositions set by others, lost output, and no leak on any way out.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

using testing_support::Ended;
using testing_support::Options;
using testing_support::run;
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

const std::string overflowed = "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n";

struct FaultCase {
  std::string name;
  std::vector<std::string> argv;
  Options options;
  bool exited;
  int code;
  std::string out;
  std::string err;
};

FaultCase fault(const char* mode, bool exited, int code, std::string out, std::string err) {
  return {mode, {TARVIK_FAULTS, mode}, {}, exited, code, std::move(out), std::move(err)};
}

void expect_fault(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  const Ended ended = run(c.argv, c.options);
  EXPECT_EQ(ended.exited, c.exited);
  EXPECT_EQ(ended.code, c.code);
  EXPECT_EQ(ended.out, c.out);
  EXPECT_EQ(ended.err, c.err);
}

// Standard error stays empty for a signal that was sent: it ends the process as that signal,
// whatever address it claims to be about.
TEST(Faults, EndAsTheirKindRequires) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over faults, stack overflow and allocation";
  std::vector<FaultCase> cases = {
      fault("overflow", false, SIGABRT, "", overflowed),
      fault("overflow-large-frame", false, SIGABRT, "", overflowed),
      fault("wild", false, SIGSEGV, "", ""),
      fault("raise", false, SIGSEGV, "", ""),
      fault("kill", false, SIGBUS, "", ""),
      fault("tgkill", false, SIGSEGV, "", ""),
      fault("queued-guard", false, SIGSEGV, "", ""),
      fault("alloc", false, SIGABRT, "", "memory allocation of 4611686018427387904 bytes failed"),
      fault("alloc-nothrow", true, 0, "null\n", ""),
      fault("own-stack-large", false, SIGABRT, "alternate stack kept\n", overflowed),
      fault("own-stack-small", false, SIGABRT, "alternate stack replaced\n", overflowed),
  };
  // A mask inherited from the parent does not keep the handler from its faults.
  for (const FaultCase& unblocked : {cases[0], cases[2]}) {  // The overflow and the wild write.
    FaultCase c = unblocked;
    c.name += " with SIGSEGV and SIGBUS blocked";
    c.options.blocked_signals = {SIGSEGV, SIGBUS};
    cases.push_back(c);
  }
  // Started through the dynamic loader named explicitly, which rewrites the auxiliary vector,
  // with an environment that spans more than a page of the stack's top.
  const std::string loader = "/lib64/ld-linux-x86-64.so.2";
  if (installed(loader.c_str())) {
    FaultCase c = fault("overflow", false, SIGABRT, "", overflowed);
    c.name += " started by the loader";
    c.argv.insert(c.argv.begin(), loader);
    c.options.inherit_environment = false;
    c.options.environment = {"PAD=" + std::string(5000, 'x')};
    cases.push_back(c);
  } else {
    ADD_FAILURE() << loader << " is missing: the loader row cannot run";
  }
  for (const auto& c : cases) expect_fault(c);
}

// A tracer that makes the kernel send SIGSEGV as the first line is written: no faulting
// instruction runs again, so the handler must end the process by the signal itself, before the
// second line.
TEST(Faults, SignalSentByTheKernelForATracerEndsTheProcess) {
  if (sanitized) GTEST_SKIP() << "the sanitizer runtime takes over SIGSEGV";
  const auto ended =
      testing_support::run_injecting_write_faults("signal=SEGV:when=1", {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
  if (!ended) GTEST_SKIP() << "strace is not installed or may not trace here";
  EXPECT_FALSE(ended->exited);
  EXPECT_EQ(ended->code, SIGSEGV);
  EXPECT_EQ(ended->out, line1);
  EXPECT_EQ(ended->err, "");
}

TEST(Faults, DispositionsSetBeforeStartUpAreLeftAlone) {
  const FaultCase cases[] = {
      fault("own-handler", true, 3, "", "own handler\n"),
      fault("ignored", true, 0, "SIGSEGV ignored\nSIGBUS ignored\n", ""),
  };
  for (const auto& c : cases) expect_fault(c);
}

TEST(StartUp, NamesTheThreadButNotTheProcess) {
  expect_fault(fault("names", true, 0, "process tarvik_faults\nthread main\n", ""));
}

TEST(FinalWriteOut, LostLineIsAFailureUnlessTheReaderHasGone) {
  {
    SCOPED_TRACE("file size limit reached by line 2");
    Options options;
    options.file_size_limit = static_cast<long>(line1.size());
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
    SCOPED_TRACE("reader gone after line 1");
    const auto ended = testing_support::run_injecting_write_faults("error=EPIPE:when=2+",
                                                                   {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
    if (!ended) GTEST_SKIP() << "strace is not installed or may not trace here";
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, 0);
    EXPECT_EQ(ended->out, line1);
    EXPECT_EQ(ended->err, "");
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
  if (!installed("/usr/bin/readelf")) GTEST_SKIP() << "readelf is not installed";
  const std::string listing = temp_file("");
  ASSERT_EQ(std::system(("/usr/bin/readelf -d " TARVIK_BIN " > " + listing).c_str()), 0);
  const std::set<std::string> allowed = {"libc.so.6",       "libm.so.6",     "libdl.so.2",
                                         "libpthread.so.0", "libgcc_s.so.1", "ld-linux-x86-64.so.2"};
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
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string trace = temp_file("");
  const Ended ended =
      run({"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o", trace, TARVIK_BIN});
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

// Every way the whole program can end, checked for memory errors and for blocks left behind.
TEST(Valgrind, NoWayOutLosesABlock) {
  if (sanitized) GTEST_SKIP() << "valgrind cannot run a sanitizer build";
  if (coverage) GTEST_SKIP() << "a coverage build's profile runtime allocates and writes at exit";
  if (!installed("/usr/bin/valgrind")) GTEST_SKIP() << "valgrind is not installed";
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
        run({"/usr/bin/valgrind", "-q", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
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
  if (!installed("/usr/bin/valgrind")) GTEST_SKIP() << "valgrind is not installed";
  const auto allocations = [](int values) {
    std::string list;
    for (int i = 0, v = 0; i < values; ++i) list += std::to_string(v += i % 2 == 0 ? 1 : 3) + "\n";
    const Ended ended = run({"/usr/bin/valgrind", TARVIK_FROM_FILE, temp_file(list)});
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
