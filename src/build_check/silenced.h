// Standard error sent to /dev/null for as long as a `Silenced` lives, and given back when it
// goes, however its scope is left: the program's own diagnostics stay out of a log that shows
// something else in their place.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace tarvik {

/// While it lives, standard error writes to /dev/null; where either cannot be opened, it stays.
class Silenced {
 public:
  Silenced() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 2), close(null);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;
  ~Silenced() {
    if (saved_ >= 0) dup2(saved_, 2), close(saved_);
  }

 private:
  int saved_ = fcntl(2, F_DUPFD_CLOEXEC, 0);
};

}  // namespace tarvik
