#include "rt/stdout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "stop.h"

using testing_support::stop_of;

namespace {

using Writes = std::vector<std::string>;

// A socket pair that keeps each write a record of its own, so that a test sees the boundaries
// between writes; a pipe would merge them.
struct Records {
  int read_end = -1, write_end = -1;
  Records() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Records() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  // Every write made since the last call, one string each.
  Writes take() {
    Writes writes;
    static char data[1 << 16];
    for (ssize_t n; (n = recv(read_end, data, sizeof data, 0)) > 0;) writes.emplace_back(data, n);
    return writes;
  }
};

class LineWriterTest : public testing::Test {
 protected:
  void SetUp() override { previous = std::signal(SIGPIPE, SIG_IGN); }
  void TearDown() override { std::signal(SIGPIPE, previous); }
  void (*previous)(int) = nullptr;
};

std::string repeat(std::size_t n, char c) { return std::string(n, c); }

// Each step is one print and the writes it must make; a step with no text is the final write-out.
struct Step {
  std::string text;
  Writes writes;
};

TEST_F(LineWriterTest, HandsOverEachCompletedLineInOneWrite) {
  const std::size_t capacity = rt::LineWriter::capacity;
  const std::string held_25 = repeat(25, 'h');
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"report lines in pieces",
       {{"Counts : (1, 2)", {}},
        {", solution 2\nNumber", {"Counts : (1, 2), solution 2\n"}},
        {" of paths\nmore\nand a tail", {"Number of paths\nmore\n"}},
        {"", {"and a tail"}}}},
      {"partial line that fills the buffer exactly is held",
       {{repeat(1000, 'a'), {}}, {repeat(capacity - 1000, 'b'), {}}, {"", {repeat(1000, 'a') + repeat(24, 'b')}}}},
      {"partial line that no longer fits beside what is held",
       {{repeat(1000, 'a'), {}}, {repeat(capacity - 999, 'b'), {repeat(1000, 'a')}}, {"", {repeat(25, 'b')}}}},
      {"partial line of the buffer's size or more goes out at once",
       {{"ab", {}},
        {repeat(capacity, 'x'), {"ab", repeat(capacity, 'x')}},
        {repeat(capacity + 1, 'y'), {repeat(capacity + 1, 'y')}},
        {"", {}}}},
      {"completed lines that fill the buffer exactly go in one write",
       {{repeat(24, 'h'), {}},
        {repeat(capacity - 25, 'l') + "\n", {repeat(24, 'h') + repeat(capacity - 25, 'l') + "\n"}}}},
      {"completed lines one byte too long for the buffer",
       {{held_25, {}},
        {repeat(capacity - 25, 'l') + "\ntail", {held_25, repeat(capacity - 25, 'l') + "\n"}},
        {"", {"tail"}}}},
      {"text much longer than the buffer",
       {{repeat(3000, 'x') + "\n" + repeat(2000, 'z'), {repeat(3000, 'x') + "\n", repeat(2000, 'z')}}, {"", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Records records;
    rt::LineWriter w{records.write_end};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      if (c.steps[i].text.empty()) {
        EXPECT_EQ(rt::write_out(w), rt::WriteError{});
      } else {
        rt::print(w, c.steps[i].text);
      }
      EXPECT_EQ(records.take(), c.steps[i].writes);
      EXPECT_LE(w.used, capacity);
    }
  }
}

TEST_F(LineWriterTest, ReaderGoneBetweenPrintsIsReportedByTheNextPrint) {
  Records records;
  rt::LineWriter w{records.write_end};
  rt::print(w, "first\n");
  EXPECT_EQ(records.take(), Writes{"first\n"});
  close(records.read_end);
  records.read_end = -1;
  EXPECT_FALSE(stop_of([&] { rt::print(w, "second\n"); }));  // Kept, not reported yet.
  const auto stop = stop_of([&] { rt::print(w, "third\n"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "failed printing to stdout: Broken pipe (os error 32)");
  EXPECT_EQ(rt::write_out(w).number, EPIPE);
}

// Descriptors that are open but take no write fail like any other: the first print keeps its
// line, the second reports the failure.
TEST_F(LineWriterTest, OpenDescriptorThatRefusesWritesIsReportedBySecondPrint) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[1]);
  const struct {
    const char* name;
    int fd;
    const char* message;
  } cases[] = {
      {"full device", open("/dev/full", O_WRONLY), "No space left on device (os error 28)"},
      {"read-only file", open("/dev/null", O_RDONLY), "Bad file descriptor (os error 9)"},
      {"read end of a pipe", pipe_ends[0], "Bad file descriptor (os error 9)"},
      {"path-only descriptor", open("/dev/null", O_PATH), "Bad file descriptor (os error 9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.fd, 0) << "cannot open the descriptor for this case";
    rt::LineWriter w{c.fd};
    EXPECT_FALSE(stop_of([&] { rt::print(w, "first\n"); }));
    EXPECT_EQ(w.used, 6u);
    const auto stop = stop_of([&] { rt::print(w, "second\n"); });
    close(c.fd);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, std::string("failed printing to stdout: ") + c.message);
  }
}

TEST_F(LineWriterTest, DescriptorThatIsNotOpenCountsAsWritten) {
  // A number far above any the tests open; a freed low number would be taken again at once, by
  // the duplicate of standard error that `stop_of` makes.
  const int fd = 999;
  ASSERT_EQ(fcntl(fd, F_GETFD), -1);
  rt::LineWriter w{fd};
  EXPECT_FALSE(stop_of([&] {
    rt::print(w, "first\n");
    rt::print(w, "second\n");
    rt::print(w, "tail");
  }));
  EXPECT_EQ(rt::write_out(w), rt::WriteError{});
  EXPECT_EQ(w.used, 0u);
}

TEST(Describe, WritesTheErrorAsTheCLibraryDoesWithItsNumber) {
  const struct {
    rt::WriteError error;
    std::string text;
  } cases[] = {
      {{EPIPE}, "Broken pipe (os error 32)"},        {{EFBIG}, "File too large (os error 27)"},
      {{EBADF}, "Bad file descriptor (os error 9)"}, {{200}, "Unknown error 200 (os error 200)"},
      {{0, true}, "failed to write whole buffer"},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::describe(c.error).view(), c.text);
}

}  // namespace
