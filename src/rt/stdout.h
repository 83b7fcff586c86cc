// Line-buffered output over write(2). A print that holds a line feed hands everything up to its
// last line feed to the system in one write; a hand-over that fails is kept and tried again by the
// next print, and only a second failure stops the run with "failed printing to stdout: ...".
#pragma once

#include <cstddef>
#include <string_view>

#include "raw_write.h"
#include "text.h"

namespace rt {

/// A descriptor with its buffer; a plain value so tests can drive one over any descriptor.
struct LineWriter {
  static constexpr std::size_t capacity = 1024;
  int fd;
  std::size_t used = 0;
  char buffer[capacity] = {};
};

/// Prints `s` through `w`, or stops the run on an error that can no longer be deferred.
void print(LineWriter& w, std::string_view s);

/// Hands everything that `w` still holds to the system once; what fails stays held.
WriteError write_out(LineWriter& w);

/// Writes out what `w` still holds after a normal run. A reader that has gone is no error (a pipe
/// into a reader that stops early is a normal use); any other failure stops the run, since a lost
/// line must not end in a status of success.
void finish(LineWriter& w);

/// The text of `e` as reports show it, such as "Broken pipe (os error 32)".
Text<128> describe(WriteError e);

/// The writer for standard output.
LineWriter& standard_output();

/// Prints `s` on standard output.
inline void print(std::string_view s) { print(standard_output(), s); }

}  // namespace rt
