#include "rt/stdout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "stop.h"

using testing_support::stop_of;

namespace {

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  // Each read returns what one write put in, as long as writes are small and the reader keeps up.
  std::string read_once() {
    char data[4096];
    const ssize_t n = read(read_end, data, sizeof data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
  }
};

class LineWriterTest : public testing::Test {
 protected:
  void SetUp() override { previous = std::signal(SIGPIPE, SIG_IGN); }
  void TearDown() override { std::signal(SIGPIPE, previous); }
  void (*previous)(int) = nullptr;
};

TEST_F(LineWriterTest, HandsOverEachCompletedLineInOneWrite) {
  Pipe p;
  rt::LineWriter w{p.write_end};
  rt::print(w, "Counts : (1, 2)");
  EXPECT_EQ(p.read_once(), "");
  rt::print(w, ", solution 2\nNumber");
  EXPECT_EQ(p.read_once(), "Counts : (1, 2), solution 2\n");
  rt::print(w, " of paths\nmore\nand a tail");
  EXPECT_EQ(p.read_once(), "Number of paths\nmore\n");
  EXPECT_EQ(rt::write_out(w), 0);
  EXPECT_EQ(p.read_once(), "and a tail");
}

TEST_F(LineWriterTest, TextLongerThanTheBufferGoesOutWhole) {
  Pipe p;
  rt::LineWriter w{p.write_end};
  const std::string long_line = std::string(3000, 'x') + "\n";
  rt::print(w, long_line);
  std::string got;
  for (std::string piece; !(piece = p.read_once()).empty();) got += piece;
  EXPECT_EQ(got, long_line);
}

TEST_F(LineWriterTest, ReaderGoneBetweenPrintsIsReportedByTheNextPrint) {
  Pipe p;
  rt::LineWriter w{p.write_end};
  rt::print(w, "first\n");
  EXPECT_EQ(p.read_once(), "first\n");
  close(p.read_end);
  p.read_end = -1;
  EXPECT_FALSE(stop_of([&] { rt::print(w, "second\n"); }));  // Kept, not reported yet.
  const auto stop = stop_of([&] { rt::print(w, "third\n"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "failed printing to stdout: Broken pipe (os error 32)");
  EXPECT_EQ(rt::write_out(w), EPIPE);
}

TEST_F(LineWriterTest, FullDeviceIsReportedBySecondPrint) {
  const int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "/dev/full is not available here";
  rt::LineWriter w{fd};
  EXPECT_FALSE(stop_of([&] { rt::print(w, "first\n"); }));
  const auto stop = stop_of([&] { rt::print(w, "second\n"); });
  close(fd);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "failed printing to stdout: No space left on device (os error 28)");
}

TEST_F(LineWriterTest, DescriptorThatIsNotOpenCountsAsWritten) {
  const int fd = open("/dev/null", O_WRONLY);
  close(fd);  // Now certainly not open.
  rt::LineWriter w{fd};
  EXPECT_FALSE(stop_of([&] {
    rt::print(w, "first\n");
    rt::print(w, "second\n");
    rt::print(w, "tail");
  }));
  EXPECT_EQ(rt::write_out(w), 0);
  EXPECT_EQ(w.used, 0u);
}

TEST(Describe, NamesTheSystemErrorAndItsNumber) {
  char room[128];
  EXPECT_EQ(rt::describe(EPIPE, room), "Broken pipe (os error 32)");
  EXPECT_EQ(rt::describe(EFBIG, room), "File too large (os error 27)");
  EXPECT_EQ(rt::describe(rt::write_zero, room), "failed to write whole buffer");
}

}  // namespace
