// tarvik_read: reads a list file with the program's own reader and prints how many values it
// holds, so that callgrind can count the reader's instructions alone (bench/reader.sh).
// Usage: tarvik_read LIST-FILE

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "lines.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIST-FILE\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::printf("%zu\n", tarvik::read_list(text).size());
  return 0;
}
