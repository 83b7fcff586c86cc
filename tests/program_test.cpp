// The whole program as a user runs it: exact standard output, diagnostic and exit status.

#include <cxxabi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "list_file.h"
#include "process.h"
#include "reference.h"
#include "target.h"

using testing_support::Ended;
using testing_support::Options;
using testing_support::Output;
using testing_support::run;
using testing_support::temp_file;

namespace {

// Starts the built program as a child process and compares its exit status, standard output and
// standard error with exact expected text. A list usually goes into a temporary file through
// `run_on`, and `expect_stop` checks the result wherever the program should stop with status 101.
// Other tests vary the environment, the kind of standard output, or the result of single write
// calls under strace, and skip where strace cannot trace. The last three turn to the shipped
// binary and to the list it is built from.
const std::string note = "note: run with `TARVIK_BACKTRACE=1` environment variable to display a backtrace\n";
// Ends in the middle of the message on purpose: each case appends the kind and the closing brace,
// such as "Empty }".
const std::string parse = "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ";

Ended run_on(const std::string& list, const Options& options = {}) {
  // The list's path is the program's one argument. The file stays until the test binary exits, so
  // it outlives the child.
  return run({TARVIK_FROM_FILE, temp_file(list)}, options);
}

// The diagnostic's first line up to the line number: message, then the file that failed.
std::string diagnostic_start(const std::string& message, const std::string& file) {
  // Stops at the colon before the line number, so moving code within the named source file does
  // not break the expectations.
  return "thread 'main' panicked at '" + message + "', " + file + ":";
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a message and a file name cannot be mistaken.
void expect_stop(const Ended& ended, const std::string& message, const std::string& file, const std::string& out = "") {
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 101);
  // `run` fills `out` only for `Output::captured`; with another kind of output this compares two
  // empty strings and proves nothing about what was written.
  EXPECT_EQ(ended.out, out);
  // `rfind` from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(ended.err.rfind(diagnostic_start(message, file), 0), 0u) << ended.err;
  EXPECT_TRUE(ended.err.ends_with("\n" + note)) << ended.err;
  // The note brings one newline of its own, so a total of two means that the diagnostic before it
  // is a single line.
  EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 2) << ended.err;
}

TEST(Program, PrintsTheTwoReportLines) {
  // The first three cases are one list in different spellings: unsorted, without a final newline,
  // and with a plus sign, leading zeros and CRLF. In the last case the steps from 0 are 1, 2, 1,
  // 3; the 2 enters neither count. Its paths are 3: the value 3 can be reached in 2 ways and 1 in
  // 1 way, which gives 4, and so 7, 3 ways.
  const struct {
    std::string list;
    std::string out;
  } cases[] = {
      {"1\n2\n3\n6\n", "Counts : (3, 2), solution 6\nNumber of paths possible : 4\n"},
      {"6\n3\n1\n2", "Counts : (3, 2), solution 6\nNumber of paths possible : 4\n"},
      {"+6\r\n003\n1\r\n2\n", "Counts : (3, 2), solution 6\nNumber of paths possible : 4\n"},
      {"4\n1\n", "Counts : (1, 2), solution 2\nNumber of paths possible : 1\n"},
      {"1\n3\n4\n7\n", "Counts : (2, 2), solution 4\nNumber of paths possible : 3\n"},
  };
  for (const auto& c : cases) {
    const Ended ended = run_on(c.list);
    // `code` holds a signal number when the child was killed, so it means an exit status only
    // together with `exited`.
    EXPECT_TRUE(ended.exited && ended.code == 0) << c.list << ended.err;
    EXPECT_EQ(ended.out, c.out) << c.list;
    EXPECT_EQ(ended.err, "") << c.list;
  }
}

TEST(Program, StopsBeforePrintingAnything) {
  // With steps of 1 to 3 allowed, the paths to a value are the sum of those to the three values
  // before it: 1, 2, 4, 7 and so on. At 73 the sum still fits 64 bits; at 74 it is about 2.4e19,
  // above the limit of about 1.8e19.
  const std::string one_to_74 = [] {
    std::string text;
    for (int v = 1; v <= 74; ++v) text += std::to_string(v) + "\n";
    return text;
  }();
  // The first bad line decides the message, as "x" before a blank line shows. One carriage return
  // before the newline is accepted, a second is an invalid digit. 18446744073709551616 is 2^64,
  // one more than the largest 64-bit value. A repeated value, a 0 and a gap of 4 all parse, and
  // stop later in the chain.
  const struct {
    std::string list;
    std::string message;
    std::string file;
  } cases[] = {
      {"", "called `Option::unwrap()` on a `None` value", "src/chain.cpp"},
      {"1\n\n4\n", parse + "Empty }", "src/report.cpp"},
      {"\n1\n", parse + "Empty }", "src/report.cpp"},
      {"1\n4\n\n", parse + "Empty }", "src/report.cpp"},
      {"1\n\r\n", parse + "Empty }", "src/report.cpp"},
      {"1\n+\n", parse + "Empty }", "src/report.cpp"},
      {"1\n-4\n", parse + "InvalidDigit }", "src/report.cpp"},
      {"1\n4\r\r\n", parse + "InvalidDigit }", "src/report.cpp"},
      {"x\n\n", parse + "InvalidDigit }", "src/report.cpp"},
      {"18446744073709551616\n", parse + "Overflow }", "src/report.cpp"},
      {"1\n1\n4\n", "internal error: entered unreachable code", "src/chain.cpp"},
      {"0\n1\n4\n", "internal error: entered unreachable code", "src/chain.cpp"},
      {"1\n5\n", "internal error: entered unreachable code", "src/chain.cpp"},
      {"1\n2\n3\n", "called `Option::unwrap()` on a `None` value", "src/chain.cpp"},
      {one_to_74 + "77\n", "attempt to add with overflow", "src/rt/checked.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list));
    expect_stop(run_on(c.list), c.message, c.file);
  }
}

TEST(Program, BacktraceIsWrittenWhenAsked) {
  Options options;
  // `run` removes the caller's TARVIK_BACKTRACE before it adds these settings, so the outcome does
  // not depend on the shell.
  options.environment = {"TARVIK_BACKTRACE=1"};
  const Ended ended = run_on("", options);
  EXPECT_EQ(ended.code, 101);
  const std::string header = "\nstack backtrace:\n";
  const std::size_t frames_at = ended.err.find(header);
  ASSERT_NE(frames_at, std::string::npos) << ended.err;
  EXPECT_EQ(ended.err.find("note:"), std::string::npos) << ended.err;
  // Each frame is its index from 0, the whole return address in hex digits, and its name where
  // the loader knows one, demangled.
  const std::size_t hex_digits = 2 * sizeof(void*);
  std::istringstream lines(ended.err.substr(frames_at + header.size()));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    // The number of names gathered so far is also the next frame's index, so a skipped or repeated
    // index fails here.
    const std::string index = std::to_string(names.size());
    const std::string lead = "  " + index + ": 0x";
    ASSERT_EQ(line.rfind(lead, 0), 0u) << "frame " << index << ": " << line;
    const std::string address = line.substr(lead.size(), hex_digits);
    EXPECT_EQ(address.size(), hex_digits) << line;
    EXPECT_EQ(address.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
    EXPECT_NE(address, std::string(hex_digits, '0')) << line;
    // `substr` throws when its start lies past the end. The clamp lets a line that is too short
    // fail the checks above instead of ending the test with an exception.
    const std::string rest = line.substr(std::min(line.size(), lead.size() + hex_digits));
    EXPECT_TRUE(rest.empty() || (rest.starts_with(" - ") && rest.size() > 3)) << line;
    // A frame without a name still adds an entry, or the expected index would fall behind.
    names.push_back(rest.empty() ? "" : rest.substr(3));
  }
  // The stop first, and further down the census that made it, named through the program's
  // exported symbols (an unoptimised build has the lookup's own frame between them).
  ASSERT_FALSE(names.empty()) << ended.err;
  EXPECT_EQ(names[0].rfind("rt::panic(rt::Location, ", 0), 0u) << ended.err;
  // The census's parameter type, spelled as the demangler spells it for this target's types.
  char* const span = abi::__cxa_demangle(typeid(std::span<const std::uint64_t>).name(), nullptr, nullptr, nullptr);
  ASSERT_NE(span, nullptr);
  const std::string census = "tarvik::solve_part1(" + std::string(span) + ")";
  std::free(span);  // The demangler's buffer comes from malloc.
  EXPECT_NE(std::find(names.begin(), names.end(), census), names.end()) << ended.err;
  // A C name, which the demangler refuses, stays as the loader gave it.
  EXPECT_NE(std::find(names.begin(), names.end(), "__libc_start_main"), names.end()) << ended.err;

  // Replaces the earlier setting. The value 0 must act like an unset variable and bring the note
  // back.
  options.environment = {"TARVIK_BACKTRACE=0"};
  EXPECT_TRUE(run_on("", options).err.ends_with(note));
}

// Only a standard output that is not open at all drops the report silently; one that is open
// but takes no write is a failure like a full device, reported by the second print.
TEST(Program, StandardOutputFailures) {
  const std::string list = "1\n2\n3\n6\n";
  const std::string failed = "failed printing to stdout: ";
  const std::string bad_descriptor = failed + "Bad file descriptor (os error 9)";
  // An empty message marks the case that should succeed. `run` gives the child the default SIGPIPE
  // action, so for the broken pipe an exit with 101 also shows that the signal did not kill the
  // program.
  const struct {
    const char* name;
    Output output;
    const char* needs;  // A file the case cannot run without.
    std::string message;
  } cases[] = {
      {"reader gone before the start", Output::broken_pipe, nullptr, failed + "Broken pipe (os error 32)"},
      {"full device", Output::dev_full, "/dev/full", failed + "No space left on device (os error 28)"},
      {"read-only file", Output::read_only, nullptr, bad_descriptor},
      {"read end of a pipe", Output::pipe_read_end, nullptr, bad_descriptor},
      {"path-only descriptor", Output::path_only, nullptr, bad_descriptor},
      {"not open", Output::closed, nullptr, ""},
  };
  std::string missing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `run` aborts the whole test binary when it cannot open the output, so a missing device has
    // to be found before the call.
    if (c.needs != nullptr && access(c.needs, W_OK) != 0) {
      missing += std::string(" ") + c.needs;
      continue;
    }
    Options options;
    options.output = c.output;
    const Ended ended = run_on(list, options);
    if (c.message.empty()) {
      EXPECT_TRUE(ended.exited);
      EXPECT_EQ(ended.code, 0);
      EXPECT_EQ(ended.err, "");
    } else {
      expect_stop(ended, c.message, "src/rt/stdout.cpp");
    }
  }
  // Skipping waits until after the loop, so that the cases that can run have already been checked.
  if (!missing.empty()) GTEST_SKIP() << "not available here, so its case did not run:" << missing;
}

// The system taking no byte of a line is a failure too; once it takes bytes again, the final
// write-out hands over the line that was kept.
TEST(Program, WriteThatTakesNothingIsReportedBySecondPrint) {
  // strace makes the first two write calls return 0 without carrying them out; later ones go
  // through, which lets the kept line still arrive.
  const auto ended =
      testing_support::run_injecting_write_faults("retval=0:when=1..2", {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
  if (!ended) GTEST_SKIP() << testing_support::strace_unavailable;
  expect_stop(*ended, "failed printing to stdout: failed to write whole buffer", "src/rt/stdout.cpp",
              "Counts : (3, 2), solution 6\n");
}

// Each report line leaves the process whole, in one write of its own.
TEST(Program, WritesEachReportLineInOneWrite) {
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << testing_support::strace_unavailable;
#ifdef TARVIK_COVERAGE
  GTEST_SKIP() << "a coverage build writes its profile at exit, with writes of its own";
#endif
  const std::string trace = temp_file("");
  // `-qq` and `signal=none` keep exit and signal lines out of the trace, which leaves the write
  // calls alone to compare.
  const Ended ended = testing_support::run_under_strace({"-e", "trace=write", "-e", "signal=none", "-o", trace},
                                                        {TARVIK_FROM_FILE, temp_file("1\n2\n3\n6\n")});
  EXPECT_EQ(ended.code, 0) << ended.err;
  // An exact match also rules out any write to standard error. The lines have 28 and 29 bytes,
  // within the 32 that strace prints of a string before it shortens it.
  EXPECT_EQ(testing_support::read_file(trace),
            "write(1, \"Counts : (3, 2), solution 6\\n\", 28) = 28\n"
            "write(1, \"Number of paths possible : 4\\n\", 29) = 29\n");
}

TEST(Program, ShippedBinaryAnswersForItsBuiltInList) {
#if !TARVIK_LIST_BUILT_IN
  GTEST_SKIP() << "the build embeds " TARVIK_LIST_PATH " (TARVIK_LIST), not the built-in list";
#endif
  const Ended ended = run({TARVIK_BIN});
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(ended.err, "");
  // The expected report is computed from the same list file by the reference, so no answer is
  // written down here.
  const auto expected = reference::run(testing_support::read_file(TARVIK_LIST_PATH));
  // The streamed part is evaluated only when the assertion fails, which is when `stop` is needed.
  ASSERT_TRUE(expected.report) << expected.stop->message;
  EXPECT_EQ(ended.out, *expected.report);
}

TEST(Program, ShippedBinaryHoldsNoAbsolutePathOfTheTree) {
#ifdef TARVIK_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime records source paths; a sanitizer build is not the shipped binary";
#endif
#ifdef TARVIK_COVERAGE
  GTEST_SKIP() << "a coverage build records the sources' absolute paths for its report; it is not the shipped binary";
#endif
  const std::string binary = testing_support::read_file(TARVIK_BIN);
  // `read_file` gives an empty string for a file it cannot open, and the two searches for absolute
  // paths would then pass without having looked at anything.
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.find(PROJECT_SOURCE_DIR), std::string::npos);
  EXPECT_EQ(binary.find(PROJECT_BINARY_DIR), std::string::npos);
  EXPECT_NE(binary.find("src/chain.cpp"), std::string::npos) << "diagnostics should name files relative to the tree";
}

TEST(BuiltInList, HasItsDocumentedShape) {
  const std::string text = testing_support::read_file(TARVIK_DEFAULT_LIST);
  EXPECT_EQ(text.size(), 284u);
  // The loop below relies on this: without a final newline `find` would return `npos`, `end + 1`
  // would wrap to 0, and the loop would start over without end.
  ASSERT_TRUE(text.ends_with('\n'));
  std::vector<std::uint64_t> values;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // At most three digits and no leading zero, so `stoull` can neither throw nor accept a second
    // spelling of a value.
    ASSERT_TRUE(!line.empty() && line.size() <= 3 && line[0] != '0' &&
                line.find_first_not_of("0123456789") == std::string::npos)
        << line;
    values.push_back(std::stoull(line));
  }
  ASSERT_EQ(values.size(), 89u);
  EXPECT_FALSE(std::is_sorted(values.begin(), values.end()));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << "values repeat";
  EXPECT_EQ(values.front(), 1u);
  EXPECT_EQ(values.back(), 137u);
  std::set<std::uint64_t> steps;
  // The first value is measured from 0. Sorting came before, so the unsigned subtraction cannot
  // wrap.
  for (std::size_t i = 0; i < values.size(); ++i) steps.insert(values[i] - (i == 0 ? 0 : values[i - 1]));
  // Both steps must occur and no other may. With 89 values ending at 137 that makes 65 steps of 1
  // and 24 of 3, as 65 + 72 = 137.
  EXPECT_EQ(steps, (std::set<std::uint64_t>{1, 3}));
}

}  // namespace
