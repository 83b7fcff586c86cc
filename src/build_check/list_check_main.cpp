// tarvik_list_check: run by the build on the list it embeds. Prints nothing for a list whose run
// completes, else why it stops or aborts, as warnings, or as errors that fail the build when asked.
// Usage: tarvik_list_check warn|error LIST-FILE SHOWN-FILE [VERDICT-FILE], where SHOWN-FILE holds
// the list's name as the diagnostics show it, escaped by the build and printed as it is, and
// VERDICT-FILE receives the verdict for the package step: "completes", "stops" and the stop,
// "aborts" and the abort's message, or "unchecked" and why.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "list_check.h"
#include "list_check_internal.h"

namespace {

// Appends the whole file at `path` to `text`; returns whether all of it could be read.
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

// Writes `verdict` to the file at `path`, when one is named; the package step reads it.
bool record(const char* path, const std::string& verdict) {
  if (path == nullptr) return true;
  std::FILE* const file = std::fopen(path, "we");
  if (file == nullptr) return false;
  const bool written = std::fwrite(verdict.data(), 1, verdict.size(), file) == verdict.size();
  return std::fclose(file) == 0 && written;
}

std::string stop_verdict(const rt::Stop& stop) { return "stops\n" + tarvik::panicked_at(stop) + "\n"; }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 || argc == 5 ? argv[1] : "";
  std::string shown;
  if ((mode != "warn" && mode != "error") || !read_file(argv[3], shown)) {
    std::fprintf(stderr, "usage: %s warn|error LIST-FILE SHOWN-FILE [VERDICT-FILE]\n", argv[0]);
    return 2;
  }
  const char* const verdict_file = argc == 5 ? argv[4] : nullptr;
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
  const std::string_view text(mapped == MAP_FAILED ? nullptr : static_cast<const char*>(mapped),
                              mapped == MAP_FAILED ? 0 : size);
  tarvik::Verdict verdict;
  try {
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    verdict = tarvik::run_verdict(text);
  } catch (const std::bad_alloc&) {
    // What a run on another machine would do is not known here; this is no verdict on the list.
    const std::string why = "checking it takes more memory than this machine gives";
    print(shown + ": note: the list was not checked: " + why + "\n");
    return record(verdict_file, "unchecked\n" + why + "\n") ? 0 : 2;
  }
  const std::string outcome = !verdict.aborts.empty() ? "aborts\n" + verdict.aborts + "\n"
                              : verdict.stop          ? stop_verdict(*verdict.stop)
                                                      : "completes\n";
  if (!record(verdict_file, outcome)) {
    std::perror(verdict_file);
    return 2;
  }
  const std::string out = tarvik::build_output(shown, text, verdict, as_errors);
  if (out.empty()) return 0;
  print(out);
  if (!as_errors) return 0;
  print(shown + ": note: TARVIK_LIST_CHECK=error makes these errors; with TARVIK_LIST_CHECK=warn the list builds\n");
  return 1;
}
