#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "target.h"

namespace testing_support {
namespace {

struct Removed {
  std::vector<std::string> paths;
  ~Removed() {
    for (const auto& p : paths) std::remove(p.c_str());
  }
} removed_at_exit;

int open_temp() {
  char path[] = "/tmp/tarvik-test-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  return fd;
}

std::string slurp(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char data[4096];
  for (ssize_t n; (n = read(fd, data, sizeof data)) > 0;) text.append(data, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Hides /proc from the process, or ends it with status 77 and says why on `out`.
void hide_proc(int out) {
  const char* refused = nullptr;
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    refused = "cannot hide /proc: unshare: ";
  } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    refused = "cannot hide /proc: mount: ";
  }
  if (refused == nullptr) return;
  const std::string why = refused + std::string(std::strerror(errno)) + "\n";
  (void)!write(out, why.data(), why.size());
  _exit(77);
}

[[noreturn]] void exec_child(const std::vector<std::string>& argv, const Options& options, int out, int err) {
  setpgid(0, 0);  // So that a time limit ends whatever the child starts, too.
  // Children that a test ends by a signal leave no core file in the build folder, whatever the
  // shell allows: the emulator of a cross build writes one of its own for each.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  for (const int sig : options.blocked_signals) sigaddset(&mask, sig);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  dup2(err, 2);
  if (options.output == Output::closed) {
    close(1);
  } else {
    dup2(out, 1);
  }
  for (const int sig : options.ignored_signals) std::signal(sig, SIG_IGN);
  for (const Limit& limit : options.limits) {
    const rlimit value{limit.value, limit.value};
    if (setrlimit(limit.resource, &value) != 0) {
      std::fprintf(stderr, "cannot set resource limit %d to %llu: %s\n", limit.resource,
                   static_cast<unsigned long long>(limit.value), std::strerror(errno));
      _exit(126);
    }
  }
  if (options.hide_proc) hide_proc(out);
  // The diagnostic's form depends on this variable; a test that wants it sets it itself.
  unsetenv("TARVIK_BACKTRACE");
  if (!options.inherit_environment) clearenv();
  for (const auto& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

Ended run(const std::vector<std::string>& argv, const Options& options) {
  // Standard error is a pipe, so that a file size limit set for the child does not cut it short.
  int err_pipe[2];
  if (pipe(err_pipe) != 0) std::abort();
  int out = -1;
  switch (options.output) {
    case Output::captured:
      out = open_temp();
      break;
    case Output::closed:
      break;
    case Output::dev_full:
      out = open("/dev/full", O_WRONLY);
      break;
    case Output::broken_pipe: {
      int fds[2];
      if (pipe(fds) == 0) {
        close(fds[0]);  // The reader is gone before the program starts.
        out = fds[1];
      }
      break;
    }
    case Output::read_only:
      out = open("/dev/null", O_RDONLY);
      break;
    case Output::pipe_read_end: {
      int fds[2];
      if (pipe(fds) == 0) {
        close(fds[1]);
        out = fds[0];
      }
      break;
    }
    case Output::path_only:
      out = open("/dev/null", O_PATH);
      break;
  }
  if (options.output != Output::closed && out < 0) std::abort();
  const std::vector<std::string> command = as_started(argv);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(err_pipe[0]);
    exec_child(command, options, out, err_pipe[1]);
  }
  close(err_pipe[1]);
  std::string err;
  char data[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit);
  bool timed_out = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{err_pipe[0], POLLIN, 0};
    const int ready = left.count() <= 0 ? 0 : poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timed_out = true;
      break;
    }
    const ssize_t n = read(err_pipe[0], data, sizeof data);
    if (n <= 0) break;
    err.append(data, static_cast<std::size_t>(n));
  }
  close(err_pipe[0]);
  // A child may close its standard error and still run on.
  int status = 0;
  rusage usage{};
  while (!timed_out && wait4(pid, &status, WNOHANG, &usage) == 0) {
    timed_out = std::chrono::steady_clock::now() >= deadline;
    if (!timed_out) usleep(1000);
  }
  if (timed_out) {
    kill(-pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    ADD_FAILURE() << argv[0] << " ran for more than " << options.time_limit << " s and was killed";
  }

  Ended ended{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), "",
              without_emulator_lines(err), usage.ru_maxrss};
  if (options.output == Output::captured) {
    ended.out = slurp(out);
  } else if (out >= 0) {
    close(out);
  }
  return ended;
}

bool strace_can_trace() {
  static const bool can = [] {
    // strace runs only programs of its own processor, and a cross build's run under an emulator.
    const std::string strace = find_program("strace");
    const std::string true_program = find_program("true");
    if (emulated() || strace.empty() || true_program.empty()) return false;
    const Ended ended = run({strace, "-qq", "-o", "/dev/null", true_program});
    return ended.exited && ended.code == 0;
  }();
  return can;
}

Ended run_under_strace(const std::vector<std::string>& strace_arguments, const std::vector<std::string>& argv) {
  std::vector<std::string> traced = {find_program("strace"), "-qq"};
  traced.insert(traced.end(), strace_arguments.begin(), strace_arguments.end());
  traced.insert(traced.end(), argv.begin(), argv.end());
  Options options;
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // The leak checker cannot run under ptrace.
  return run(traced, options);
}

std::optional<Ended> run_injecting_write_faults(const std::string& inject, const std::vector<std::string>& argv) {
  if (!strace_can_trace()) return std::nullopt;
  return run_under_strace({"-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:" + inject}, argv);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string temp_file(const std::string& text) {
  char path[] = "/tmp/tarvik-list-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) {
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  removed_at_exit.paths.emplace_back(path);
  return path;
}

}  // namespace testing_support
