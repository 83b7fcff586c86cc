// The message and abort of an unmet allocation, named in bytes or, past a size_t, by its factors;
// and a list too long for a vector, which ends the same way on a 32-bit target and leaves the
// build's check without a verdict.

#include "rt/alloc_failure.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines.h"
#include "list_check.h"
#include "target.h"

namespace {

// Standard error as the test expects it, without what an emulator adds when the abort ends the
// process.
class IsMessage : public testing::MatcherInterface<const std::string&> {
 public:
  explicit IsMessage(std::string message) : message_(std::move(message)) {}
  bool MatchAndExplain(const std::string& err, testing::MatchResultListener*) const override {
    return testing_support::without_emulator_lines(err) == message_;
  }
  void DescribeTo(std::ostream* out) const override { *out << "is \"" << message_ << "\" but for an emulator's lines"; }

 private:
  std::string message_;
};

testing::Matcher<const std::string&> is_message(const std::string& message) {
  return testing::MakeMatcher(new IsMessage(message));
}

std::string bytes_failed(std::size_t bytes) {
  return "memory allocation of " + std::to_string(bytes) + " bytes failed";
}

// The seam by which a 64-bit build shows the message of a product past its size_t: no container
// there can ask for one.
TEST(AllocationFailed, NamesTheBytesOrBothFactorsWhereTheyPassASizeT) {
  constexpr std::size_t most = SIZE_MAX / 8;  // The most elements of 8 bytes a size_t can measure.
  const struct {
    std::size_t count, size;
    std::string message;
  } cases[] = {
      {3, 8, bytes_failed(24)},
      {most, 8, bytes_failed(most * 8)},
      {most + 1, 8, "memory allocation of " + std::to_string(most + 1) + " elements of 8 bytes failed"},
      {SIZE_MAX, 1, bytes_failed(SIZE_MAX)},
      {2, SIZE_MAX / 2 + 1, "memory allocation of 2 elements of " + std::to_string(SIZE_MAX / 2 + 1) + " bytes failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the child ends in the statement.
    EXPECT_EXIT(rt::allocation_failed(c.count, c.size), testing::KilledBySignal(SIGABRT), is_message(c.message));
  }
}

constexpr std::size_t chunk = std::size_t{1} << 20;

// A text of lines of "1", mapped over and over from one chunk of memory, so that a text of a
// gigabyte takes a megabyte; unmapped when it goes.
struct RepeatedLines {
  std::string_view text;  // Empty when the address space has no room for it.
  std::size_t mapped = 0;

  explicit RepeatedLines(std::size_t line_feeds) {
    if (line_feeds > SIZE_MAX / 2 - chunk) return;
    const std::size_t length = 2 * line_feeds;
    const std::size_t size = (length + chunk - 1) / chunk * chunk;
    void* const room = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return;
    mapped = size;
    std::string lines;
    for (std::size_t i = 0; i != chunk / 2; ++i) lines += "1\n";
    const int fd = memfd_create("lines", 0);
    bool whole = fd >= 0 && write(fd, lines.data(), chunk) == static_cast<ssize_t>(chunk);
    auto* const start = static_cast<char*>(room);
    for (std::size_t at = 0; whole && at != size; at += chunk)
      whole = mmap(start + at, chunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    if (fd >= 0) close(fd);
    if (whole) text = {start, length};
  }
  RepeatedLines(const RepeatedLines&) = delete;
  RepeatedLines& operator=(const RepeatedLines&) = delete;
  ~RepeatedLines() {
    if (mapped != 0) munmap(const_cast<char*>(text.data()), mapped);
  }
};

// A list of more lines than a vector can hold is an allocation that cannot be met, never the
// vector's exception: just past its most, named in bytes, and where the bytes pass a size_t, by
// count and size. Only a 32-bit target has room for such texts.
TEST(ReadList, MoreLinesThanAVectorHoldsEndWithTheAllocationFailure) {
  const std::size_t most = std::vector<std::uint64_t>().max_size();
  const struct {
    std::size_t line_feeds;  // The list's lines are one more, for a last line without one.
    std::string message;
  } cases[] = {
      {most, bytes_failed((most + 1) * 8)},
      {SIZE_MAX / 8, "memory allocation of " + std::to_string(SIZE_MAX / 8 + 1) + " elements of 8 bytes failed"},
  };
  for (const auto& c : cases) {
    const RepeatedLines lines(c.line_feeds);
    if (lines.text.empty())
      GTEST_SKIP() << "no room here for a text of " << c.line_feeds << " lines, as a vector of this target holds "
                   << most << " values; AllocationFailed shows both messages through rt::allocation_failed";
    SCOPED_TRACE(c.message);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the child ends in the statement.
    EXPECT_EXIT(tarvik::read_list(lines.text), testing::KilledBySignal(SIGABRT), is_message(c.message));
  }
}

// The build's check runs the program's reading too: on such a text its verdict is the abort of
// every run on this target, named so, which fails an error-mode build, where the reader's abort
// would end the check itself.
TEST(RunVerdict, MoreLinesThanAVectorHoldsAreTheRunsAbort) {
  const std::size_t most = std::vector<std::uint64_t>().max_size();
  const RepeatedLines lines(most);
  if (lines.text.empty())
    GTEST_SKIP() << "no room here for a text of " << most << " line feeds, one more line than a vector of this "
                 << "target holds values";
  const tarvik::Verdict verdict = tarvik::run_verdict(lines.text);
  EXPECT_FALSE(verdict.stop);
  EXPECT_EQ(verdict.aborts, bytes_failed((most + 1) * 8));
  EXPECT_EQ(tarvik::check_output("l.txt", lines.text, verdict, true),
            "l.txt: error: the list's " + std::to_string(most + 1) +
                " lines are more values than a vector holds on this target, " + std::to_string(most) +
                " at most\nl.txt: note: running tarvik aborts: " + bytes_failed((most + 1) * 8) + "\n");
}

}  // namespace
