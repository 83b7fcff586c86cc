// Runs a program as a child process with a chosen standard output and reports how it ended.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// Where the child's standard output goes.
enum class Output { captured, closed, dev_full, broken_pipe };

struct Options {
  Output output = Output::captured;
  std::vector<std::string> environment;  // Added to the child's environment, as "NAME=value".
  long file_size_limit = -1;             // RLIMIT_FSIZE for the child, with SIGXFSZ ignored.
};

struct Ended {
  bool exited;      // Exited, rather than killed by a signal.
  int code;         // The exit status, or the signal that killed it.
  std::string out;  // Standard output, when captured.
  std::string err;  // Standard error.
};

/// Options for a child traced by strace: the leak checker of a sanitizer build cannot run under
/// ptrace, so it is turned off there.
inline Options under_strace() {
  Options options;
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  return options;
}

/// Runs `argv` with SIGPIPE and the other signals at their defaults and without the caller's
/// TARVIK_BACKTRACE, and waits for it.
Ended run(const std::vector<std::string>& argv, const Options& options = {});

/// The contents of the file at `path`.
std::string read_file(const std::string& path);

/// A fresh file holding `text`, removed when the test binary exits.
std::string temp_file(const std::string& text);

}  // namespace testing_support
