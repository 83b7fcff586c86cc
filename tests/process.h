// Runs a program as a child process with a chosen standard output and reports how it ended.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

/// Where the child's standard output goes: a file it can write, not open at all, /dev/full, a pipe
/// whose reader has gone, or descriptors that are open but take no write.
enum class Output { captured, closed, dev_full, broken_pipe, read_only, pipe_read_end, path_only };

/// A resource limit for the child, soft and hard alike (setrlimit's resource and value).
struct Limit {
  int resource;
  rlim_t value;
};

struct Options {
  Output output = Output::captured;
  std::vector<std::string> environment;  // Added to the child's environment, as "NAME=value".
  bool inherit_environment = true;       // Else `environment` is all the child gets.
  std::vector<int> blocked_signals;      // Blocked in the child's signal mask.
  std::vector<int> ignored_signals;      // Ignored in the child, such as SIGXFSZ beside a file size limit.
  // Set in the child before it starts; one it cannot set ends it with status 126 and a line on
  // standard error that names the limit.
  std::vector<Limit> limits;
  // /proc hidden from the child by an empty file system, in mount and user namespaces of its own
  // made before it starts, as an emulator's own threads keep it from doing itself. Where they may
  // not be made, the child ends with status 77 and a line on standard output saying why.
  bool hide_proc = false;
  int time_limit = 120;  // Seconds before the child and its own children are killed.
};

struct Ended {
  bool exited;                 // Exited, rather than killed by a signal.
  int code;                    // The exit status, or the signal that killed it.
  std::string out;             // Standard output, when captured.
  std::string err;             // Standard error.
  long peak_resident_kib = 0;  // The largest resident size of the child or of any child it waited for.
};

/// Runs `argv` in a process group of its own, with SIGPIPE and the other signals at their
/// defaults and without the caller's TARVIK_BACKTRACE, and waits for it. A child that outlives
/// its time limit is killed with everything it started, and the test fails.
Ended run(const std::vector<std::string>& argv, const Options& options = {});

/// Whether strace is installed and may trace the programs under test here.
bool strace_can_trace();

/// Why a test that needs strace skips where `strace_can_trace` says no.
inline constexpr const char* strace_unavailable =
    "strace is not installed or may not trace here, or the programs under test run under an emulator";

/// Runs `argv` under strace, quiet and with `strace_arguments`, and with a sanitizer build's leak
/// checker off, which cannot run under ptrace; for where `strace_can_trace` says yes.
Ended run_under_strace(const std::vector<std::string>& strace_arguments, const std::vector<std::string>& argv);

/// Runs `argv` under strace, which makes its writes fail as `inject` says (strace's
/// `inject=write:` syntax, such as "error=EINTR:when=1"); empty when strace cannot trace here.
std::optional<Ended> run_injecting_write_faults(const std::string& inject, const std::vector<std::string>& argv);

/// The contents of the file at `path`.
std::string read_file(const std::string& path);

/// A fresh file holding `text`, removed when the test binary exits.
std::string temp_file(const std::string& text);

}  // namespace testing_support
