#include "rt/raw_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A diagnostic written from a signal handler must not change what the interrupted code sees.
TEST(RawWrite, LeavesErrnoAsItFoundIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const struct {
    const char* name;
    int fd;
  } cases[] = {{"write that succeeds", fds[1]}, {"write that fails", fds[0]}, {"descriptor not open", 999}};
  for (const auto& c : cases) {
    errno = EDOM;
    rt::raw_write(c.fd, "text\n");
    EXPECT_EQ(errno, EDOM) << c.name;
  }
  char data[16];
  EXPECT_EQ(read(fds[0], data, sizeof data), 5);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
