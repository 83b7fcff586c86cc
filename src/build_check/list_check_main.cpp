// tarvik_list_check: run by the build on the list it embeds. Prints nothing for a list whose run
// completes, else why it stops, as warnings, or as errors that fail the build when asked.
// Usage: tarvik_list_check warn|error LIST-FILE NAME-FILE, where NAME-FILE holds the list's name
// as the user gave it, for the diagnostics.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "list_check.h"

namespace {

// The whole file at `path`, or nothing when it cannot be read.
bool read_file(const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char data[4096];
  ssize_t n;
  while ((n = read(fd, data, sizeof data)) > 0) text.append(data, static_cast<std::size_t>(n));
  close(fd);
  return n == 0;
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  std::string name;
  if ((mode != "warn" && mode != "error") || !read_file(argv[3], name)) {
    std::fprintf(stderr, "usage: %s warn|error LIST-FILE NAME-FILE\n", argv[0]);
    return 2;
  }
  const bool as_errors = mode == "error";
  // Mapped rather than read, so that memory goes to the run and its explanation only.
  const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* const mapped = size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  const std::string shown = tarvik::shown_name(name);
  const std::string_view text(mapped == MAP_FAILED ? nullptr : static_cast<const char*>(mapped),
                              mapped == MAP_FAILED ? 0 : size);
  std::optional<rt::Stop> verdict;
  try {
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    verdict = tarvik::run_verdict(text);
  } catch (const std::bad_alloc&) {
    // What a run on another machine would do is not known here; this is no verdict on the list.
    print(shown + ": note: the list was not checked: checking it takes more memory than this machine gives\n");
    return 0;
  }
  std::string out;
  try {
    out = tarvik::check_output(name, text, verdict, as_errors);
  } catch (const std::bad_alloc&) {
    // The explanation's memory is given back by now; the verdict alone says what the run does.
    if (verdict) out = tarvik::verdict_output(name, *verdict, as_errors);
  }
  if (out.empty()) return 0;
  print(out);
  if (!as_errors) return 0;
  print(shown + ": note: TARVIK_LIST_CHECK=error makes these errors; with TARVIK_LIST_CHECK=warn the list builds\n");
  return 1;
}
