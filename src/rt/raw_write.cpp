#include "rt/raw_write.h"

#include <unistd.h>

namespace rt {

void raw_write(int fd, std::string_view s) {
  const int saved_errno = errno;
  while (!s.empty()) {
    const ssize_t n = retry_on_eintr([&] { return ::write(fd, s.data(), s.size()); });
    if (n <= 0) break;  // Nothing better can be done with a diagnostic that cannot be written.
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  errno = saved_errno;
}

}  // namespace rt
