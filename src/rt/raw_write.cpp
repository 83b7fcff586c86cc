/*
 * Repeats write(2) from the first untaken byte until the text is out or a call fails; an empty
 * text makes no call.
 */
#include "raw_write.h"

#include <unistd.h>

namespace rt {

WriteResult write_all(int fd, std::string_view s) {
  WriteResult result;
  while (result.taken < s.size()) {
    const ssize_t n = retry_on_eintr([&] { return ::write(fd, s.data() + result.taken, s.size() - result.taken); });
    if (n < 0) {
      result.error.number = errno;
      break;
    }
    // Zero bytes leave `taken` unchanged, so looping on would never end.
    if (n == 0) {
      result.error.took_nothing = true;
      break;
    }
    result.taken += static_cast<std::size_t>(n);
  }
  return result;
}

void raw_write(int fd, std::string_view s) {
  const int saved_errno = errno;
  (void)write_all(fd, s);
  // Even a write that succeeds on retry can leave EINTR behind.
  errno = saved_errno;
}

}  // namespace rt
