// The program, with its list text taken from the file named by its one argument, so that the
// end-to-end tests can try any list without a rebuild. Everything else is the shipped code.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "report.h"
#include "rt/start.h"

namespace {

// The whole text of the file at `path`, or nothing when it cannot be read.
std::optional<std::string> read_list(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string text;
  char data[65536];
  ssize_t n;
  while ((n = read(fd, data, sizeof data)) > 0) text.append(data, static_cast<std::size_t>(n));
  close(fd);
  if (n != 0) return std::nullopt;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::string> list_text = argc == 2 ? read_list(argv[1]) : std::nullopt;
  if (!list_text) {
    std::fprintf(stderr, "usage: %s LIST-FILE\n", argv[0]);
    return 2;
  }
  return rt::start(tarvik::backtrace_variable, [&] { tarvik::report(*list_text); });
}
