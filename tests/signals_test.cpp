#include "rt/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process.h"

namespace {

TEST(AlternateStackSize, HoldsTheKernelsFrameAndTheHandlersRoom) {
  const struct {
    std::size_t frame, page, size;
  } cases[] = {
      {0, 4096, 8192},             // The kernel does not say.
      {3376, 4096, 8192},          // A frame of today's common CPUs.
      {8192 - 4096, 4096, 8192},   // Exactly the room left beside the handler's.
      {8192 - 4095, 4096, 12288},  // One byte more takes another page.
      {11008, 4096, 16384},        // A frame with large register state.
      {11008, 65536, 65536},       // Rounded to the page size in use.
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::alternate_stack_size(c.frame, c.page), c.size) << c.frame << " bytes, pages of " << c.page;
}

std::uintptr_t stack_bottom_of(const std::string& maps) {
  const int fd = open(testing_support::temp_file(maps).c_str(), O_RDONLY);
  const std::uintptr_t start = rt::stack_bottom(fd);
  close(fd);
  return start;
}

const std::string heap = "55d0c8a1e000-55d0c8a3f000 rw-p 00000000 00:00 0                          [heap]\n";
const std::string lib = "7f1e2c600000-7f1e2c628000 r--p 00000000 fe:01 1049 /usr/lib/x86_64-linux-gnu/libc.so.6\n";
// The stack where a process of this word size has it: the kernel writes 12 digits for a 64-bit
// process's address there, 8 for a 32-bit one's.
constexpr bool wide = sizeof(std::uintptr_t) == 8;
const std::string stack_range = wide ? "7ffd5e3a1000-7ffd5e3c2000" : "ffd5e000-ffd7f000";
const std::string stack = stack_range + " rw-p 00000000 00:00 0                          [stack]\n";
const std::string vdso = "7ffd5e3f6000-7ffd5e3f8000 r-xp 00000000 00:00 0                          [vdso]\n";
constexpr auto stack_start = static_cast<std::uintptr_t>(wide ? 0x7ffd5e3a1000 : 0xffd5e000);
constexpr auto stack_top = stack_start + 0x21000;

// A mapping's line as the kernel writes it for a process of this word size.
std::string piece(std::uintptr_t start, std::uintptr_t end, const char* perms) {
  char text[96];
  const int digits = wide ? 12 : 8;
  std::snprintf(text, sizeof text, "%0*jx-%0*jx %s 00000000 00:00 0\n", digits, static_cast<std::uintmax_t>(start),
                digits, static_cast<std::uintmax_t>(end), perms);
  return text;
}

// `line` with `name` after the padding the kernel puts before a mapping's name.
std::string named(std::string line, const char* name) {
  line.pop_back();
  return line + std::string(26, ' ') + name + "\n";
}

// A grown stack split twice, as madvise, mlock or mprotect leave it: only the top piece is named.
constexpr std::uintptr_t split_bottom = stack_top - 0xc2000;
const std::string split_first = piece(split_bottom, stack_top - 0x72000, "rw-p");
const std::string split_stack = split_first + piece(stack_top - 0x72000, stack_top - 0x71000, "rwxp") +
                                named(piece(stack_top - 0x71000, stack_top, "rw-p"), "[stack]");

// A line of `length` bytes, line feed included, naming a file: long paths make lines of any length.
std::string file_line(std::size_t length, const std::string& path_end = "") {
  std::string line = "7f1e2c800000-7f1e2c801000 r--p 00000000 fe:01 77 /";
  line += std::string(length - line.size() - path_end.size() - 1, 'p') + path_end + "\n";
  return line;
}

TEST(StackBottom, FindsTheLineNamedStackWhereverItsBytesFall) {
  const std::size_t chunk = rt::maps_chunk;
  // A file line whose bytes past the first read look like a stack line of their own.
  std::string forged = "7f1e2c800000-7f1e2c801000 r--p 00000000 fe:01 77 /";
  forged += std::string(chunk - forged.size(), 'p') + "10000-11000 rw-p 00000000 00:00 0 [stack]\n";
  const struct {
    const char* name;
    std::string maps;
    std::uintptr_t start;
  } cases[] = {
      {"between other lines", heap + lib + stack + vdso, stack_start},
      {"first", stack + vdso, stack_start},
      {"last, without a name's padding", heap + stack_range + " rw-p 00000000 00:00 0 [stack]\n", stack_start},
      {"across two reads", file_line(chunk - 10) + stack, stack_start},
      {"after lines longer than a read", file_line(3 * chunk + 7) + file_line(chunk + 1) + heap + stack, stack_start},
      {"after a long line whose second read looks like a stack line", forged + stack, stack_start},
      {"split into adjacent pieces of other permissions", heap + split_stack + vdso, split_bottom},
      {"split, across two reads", file_line(chunk - split_first.size() + 8) + split_stack, split_bottom},
      {"split, the middle piece's line across two reads", file_line(chunk - split_first.size() - 20) + split_stack,
       split_bottom},
      {"an inaccessible guard page just below, as an emulator maps it",
       piece(stack_start - 0x1000, stack_start, "---p") + stack, stack_start},
      {"split, with a guard page below the pieces", piece(split_bottom - 0x1000, split_bottom, "---p") + split_stack,
       split_bottom},
      {"a mapping a page below, not adjacent", piece(stack_start - 0x2000, stack_start - 0x1000, "rw-p") + stack,
       stack_start},
      // The stack pushes no frame into what it cannot write: the fault there is its overflow.
      {"a read-only page just below, as a library may map one",
       piece(stack_start - 0x1000, stack_start, "r--p") + stack, stack_start},
      {"an executable page just below", piece(stack_start - 0x1000, stack_start, "r-xp") + stack, stack_start},
      {"split, its middle piece made read-only",
       split_first + piece(stack_top - 0x72000, stack_top - 0x71000, "r--p") +
           named(piece(stack_top - 0x71000, stack_top, "rw-p"), "[stack]"),
       stack_top - 0x71000},
      {"a run broken by a gap below the pieces",
       piece(split_bottom - 0x100000, split_bottom - 0xf0000, "rw-p") + split_stack, split_bottom},
      {"none", heap + lib + vdso, 0},
      {"a file whose path ends in the name", file_line(120, "/[stack]") + file_line(120, " [stack]") + vdso, 0},
      {"a thread's stack of older kernels", "7f0000000000-7f0000021000 rw-p 00000000 00:00 0  [stack:1234]\n", 0},
      {"a line cut before its line feed", heap + stack.substr(0, stack.size() - 1), 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(stack_bottom_of(c.maps), c.start) << c.name;
  EXPECT_EQ(rt::stack_bottom(-1), 0u) << "a descriptor that cannot be read";
}

TEST(StackBottom, ReadsThisProcesssOwnStack) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) GTEST_SKIP() << "/proc/self/maps cannot be read here";
  char line[4200];
  std::uintptr_t expected = 0, run_start = 0, run_end = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    char* rest = nullptr;
    const auto start = static_cast<std::uintptr_t>(std::strtoull(line, &rest, 16));
    if (start != run_end) run_start = start;
    run_end = static_cast<std::uintptr_t>(std::strtoull(rest + 1, &rest, 16));
    if (rest[0] != ' ' || rest[2] != 'w') run_end = 0;  // Not writable: no run crosses it.
    if (std::strstr(line, " [stack]\n") != nullptr) expected = run_start;
  }
  std::fclose(maps);
  ASSERT_NE(expected, 0u);
  const int fd = open("/proc/self/maps", O_RDONLY);
  EXPECT_EQ(rt::stack_bottom(fd), expected);
  close(fd);
}

}  // namespace
