#include "process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

[[noreturn]] void exec_child(const std::vector<std::string>& argv, const Options& options, int out, int err) {
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  dup2(err, 2);
  if (options.output == Output::closed) {
    close(1);
  } else {
    dup2(out, 1);
  }
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
  }
  // The diagnostic's form depends on this variable; a test that wants it sets it itself.
  unsetenv("TARVIK_BACKTRACE");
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
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(err_pipe[0]);
    exec_child(argv, options, out, err_pipe[1]);
  }
  close(err_pipe[1]);
  std::string err;
  char data[4096];
  for (ssize_t n; (n = read(err_pipe[0], data, sizeof data)) > 0;) err.append(data, static_cast<std::size_t>(n));
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);

  Ended ended{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), "", err};
  if (options.output == Output::captured) {
    ended.out = slurp(out);
  } else if (out >= 0) {
    close(out);
  }
  return ended;
}

std::optional<Ended> run_injecting_write_faults(const std::string& inject, const std::vector<std::string>& argv) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) return std::nullopt;
  std::vector<std::string> traced = {strace, "-qq",         "-o", "/dev/null",
                                     "-e",   "trace=write", "-e", "inject=write:" + inject};
  traced.insert(traced.end(), argv.begin(), argv.end());
  Options options;
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // The leak checker cannot run under ptrace.
  Ended ended = run(traced, options);
  if (ended.err.find("ptrace") != std::string::npos) return std::nullopt;
  return ended;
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
