#include "input.h"

#include "list_file.h"

// The build names the list file in TARVIK_LIST_INCBIN. The assembler copies it into the binary
// as it stands, so any bytes embed exactly and the program opens no file at run time.
// clang-format off
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".globl tarvik_input_begin, tarvik_input_end\n"
    ".hidden tarvik_input_begin, tarvik_input_end\n"
    "tarvik_input_begin:\n"
    ".incbin \"" TARVIK_LIST_INCBIN "\"\n"
    "tarvik_input_end:\n"
    ".popsection\n");
// clang-format on

extern "C" const char tarvik_input_begin[];
extern "C" const char tarvik_input_end[];

namespace tarvik {

std::string_view input() {
  return {tarvik_input_begin, static_cast<std::size_t>(tarvik_input_end - tarvik_input_begin)};
}

}  // namespace tarvik
