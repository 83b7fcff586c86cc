// Runs a program as a child process with a chosen standard output and reports how it ended.
#pragma once

#include <optional>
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

/// Runs `argv` with SIGPIPE and the other signals at their defaults and without the caller's
/// TARVIK_BACKTRACE, and waits for it.
Ended run(const std::vector<std::string>& argv, const Options& options = {});

/// Runs `argv` under strace, which makes its writes fail as `inject` says (strace's
/// `inject=write:` syntax, such as "error=EINTR:when=1"); empty when strace cannot trace here.
std::optional<Ended> run_injecting_write_faults(const std::string& inject, const std::vector<std::string>& argv);

/// The contents of the file at `path`.
std::string read_file(const std::string& path);

/// A fresh file holding `text`, removed when the test binary exits.
std::string temp_file(const std::string& text);

}  // namespace testing_support
