#include "rt/stdout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "process.h"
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

// Fills the socket's buffer with records until it takes no more, so that the next write fails.
std::size_t fill(Records& records) {
  std::size_t sent = 0;
  while (send(records.write_end, "f", 1, MSG_DONTWAIT) == 1) ++sent;
  EXPECT_EQ(errno, EAGAIN);
  return sent;
}

// A hand-over that fails leaves what it could not write held, completed lines and a partial line
// after them; the next print hands over exactly the completed ones, in order, and keeps the
// partial line in front of what it adds. Each step prints, fills the socket or drains it, and the
// writes the drained socket must then show.
TEST_F(LineWriterTest, HeldBytesGoOutInOrderOnceTheSystemTakesThemAgain) {
  enum class Do { print, fill, drain, write_out };
  struct Act {
    Do what;
    std::string text;
    Writes writes;
  };
  const struct {
    const char* name;
    std::vector<Act> steps;
  } cases[] = {
      {"completed lines held behind a partial line",
       {{Do::fill, "", {}},
        {Do::print, "one\ntwo\nhalf", {}},
        {Do::drain, "", {}},
        {Do::print, " done\n", {"one\ntwo\n", "half done\n"}}}},
      {"the same, written out at the end",
       {{Do::fill, "", {}},
        {Do::print, "one\ntwo\nhalf", {}},
        {Do::drain, "", {}},
        {Do::write_out, "", {"one\ntwo\nhalf"}}}},
      {"a partial line held before the failure, completed by it",
       {{Do::print, "held", {}},
        {Do::fill, "", {}},
        {Do::print, " line\nnext", {}},
        {Do::drain, "", {}},
        {Do::print, "\n", {"held line\n", "next\n"}}}},
      {"a partial line that no longer fits beside held lines",
       {{Do::fill, "", {}},
        {Do::print, "one\n" + repeat(500, 'p'), {}},
        {Do::drain, "", {}},
        {Do::print, repeat(600, 'q'), {"one\n", repeat(500, 'p')}},
        {Do::write_out, "", {repeat(600, 'q')}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Records records;
    rt::LineWriter w{records.write_end};
    std::size_t filled = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Act& step = c.steps[i];
      switch (step.what) {
        case Do::fill:
          filled = fill(records);
          ASSERT_GT(filled, 0u);
          break;
        case Do::drain:
          EXPECT_EQ(records.take(), Writes(filled, "f")) << "a failed hand-over wrote";
          filled = 0;
          break;
        case Do::print:
          EXPECT_FALSE(stop_of([&] { rt::print(w, step.text); }));
          break;
        case Do::write_out:
          EXPECT_EQ(rt::write_out(w), rt::WriteError{});
          break;
      }
      // While the socket is full, reading it would drain it: the drain step shows what was written.
      if ((step.what == Do::print || step.what == Do::write_out) && filled == 0) {
        EXPECT_EQ(records.take(), step.writes);
      }
    }
  }
}

// What a child process wrote to a fresh file through a writer, each print under its own limit on
// the file's size (none for a negative limit) with SIGXFSZ ignored, so that a write past the limit
// fails with EFBIG; and the message of the stop that ended it, if one did.
struct LimitedPrint {
  std::string text;  // Empty: the final write-out.
  long file_size_limit;
};
struct FileWritten {
  std::string file;
  std::string stop;
};

FileWritten print_to_limited_file(const std::vector<LimitedPrint>& prints) {
  const std::string path = testing_support::temp_file("");
  int report[2];
  if (pipe(report) != 0) return {"", "no pipe"};
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return {"", "no child"};
  }
  if (child == 0) {
    close(report[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) _exit(2);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rt::LineWriter w{fd};
    for (const auto& p : prints) {
      limit.rlim_cur = p.file_size_limit < 0 ? limit.rlim_max : static_cast<rlim_t>(p.file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      const auto stop = stop_of([&] {
        if (p.text.empty())
          rt::finish(w);
        else
          rt::print(w, p.text);
      });
      if (stop) {
        (void)!write(report[1], stop->message.data(), stop->message.size());
        break;
      }
    }
    _exit(0);
  }
  close(report[1]);
  std::string stop;
  char data[512];
  for (ssize_t n; (n = read(report[0], data, sizeof data)) > 0;) stop.append(data, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return {testing_support::read_file(path), stop};
}

// A write that the system takes only in part is continued with the rest: past a file's size limit
// the continuation fails and the print stops; once the limit is lifted, the bytes that a deferred
// hand-over left behind go out first, none lost and none twice.
TEST(LineWriter, PartialWriteIsContinuedNeverDropped) {
  const std::string too_large = "failed printing to stdout: File too large (os error 27)";
  const std::string long_line = repeat(3000, 'x') + "\n";
  const struct {
    const char* name;
    std::vector<LimitedPrint> prints;
    std::string file;
    std::string stop;
  } cases[] = {
      {"a line longer than the buffer, the limit inside it", {{long_line, 1500}}, repeat(1500, 'x'), too_large},
      {"the limit one byte before its end", {{long_line, 3000}}, repeat(3000, 'x'), too_large},
      {"the limit at its end", {{long_line, 3001}, {"", 3001}}, long_line, ""},
      {"a held partial line before it, the limit inside that", {{"abc", -1}, {long_line, 2}}, "ab", too_large},
      {"a held partial line before lines too long to keep, the limit inside those",
       {{"ab", -1}, {"cd" + repeat(2000, 'y') + "\ntail", 1000}},
       "abcd" + repeat(996, 'y'),
       too_large},
      {"a line the buffer keeps, cut by the limit, then the rest once it is lifted",
       {{"first\n", 3}, {"second\n", -1}},
       "first\nsecond\n",
       ""},
      {"the same, the rest at the final write-out", {{"first\n", 3}, {"", -1}}, "first\n", ""},
      {"the rest cut again: the second failure stops", {{"first\n", 3}, {"second\n", 4}}, "firs", too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileWritten written = print_to_limited_file(c.prints);
    EXPECT_EQ(written.file, c.file);
    EXPECT_EQ(written.stop, c.stop);
  }
}

// Interrupted writes are retried, one alone or however many come in a row, and do not count as a
// failure that the next print would report: both report lines, and a clean exit.
TEST(LineWriter, InterruptedWritesInARowAreRetried) {
  if (!testing_support::strace_can_trace()) GTEST_SKIP() << testing_support::strace_unavailable;
  const std::string list = testing_support::temp_file("1\n2\n3\n6\n");
  for (const char* when : {"when=1", "when=1..2", "when=2..3", "when=1..3", "when=1+2"}) {
    SCOPED_TRACE(when);
    const auto ended =
        testing_support::run_injecting_write_faults(std::string("error=EINTR:") + when, {TARVIK_FROM_FILE, list});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, 0) << ended->err;
    EXPECT_EQ(ended->out, "Counts : (3, 2), solution 6\nNumber of paths possible : 4\n");
    EXPECT_EQ(ended->err, "");
  }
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
