#include "target.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

// The emulator command that a cross build runs its programs with, such as
// "qemu-aarch64 -L /usr/aarch64-linux-gnu"; empty for a native build.
#ifdef TARVIK_EMULATOR
const char* const emulator_command = TARVIK_EMULATOR;
#else
const char* const emulator_command = "";
#endif

std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  std::istringstream in(emulator_command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The ELF file class of this program's word size, whose header and segment types ElfW names.
constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The ELF header of the file at `path`; false when it is not an ELF file of this program's word
// size. Its fields read right for a file of this program's byte order, as the programs under test
// are.
bool read_header(const std::string& path, ElfW(Ehdr) & header) {
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  return header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
         header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
         header.e_ident[EI_CLASS] == own_class;
}

// Whether the file at `path` is a program for the processor this test program was built for.
// The emulator shows its guest /proc/self/exe as the program it runs, never as itself.
bool built_for_target(const std::string& path) {
  ElfW(Ehdr) own{}, other{};
  return read_header("/proc/self/exe", own) && read_header(path, other) && own.e_machine == other.e_machine &&
         own.e_ident[EI_DATA] == other.e_ident[EI_DATA];
}

}  // namespace

std::string interpreter(const std::string& path) {
  ElfW(Ehdr) header{};
  if (!read_header(path, header)) return "";
  std::ifstream in(path, std::ios::binary);
  for (ElfW(Half) i = 0; i != header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * std::uint64_t{header.e_phentsize}));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return "";
    if (segment.p_type != PT_INTERP) continue;
    std::string name(segment.p_filesz, '\0');
    in.seekg(static_cast<std::streamoff>(segment.p_offset));
    if (!in.read(name.data(), static_cast<std::streamsize>(name.size()))) return "";
    return name.substr(0, name.find('\0'));
  }
  return "";
}

bool emulated() { return !emulator_words().empty(); }

// The emulator finds the loader and the libraries under its root when the program opens them,
// but takes a path given to it, or asked about by the program's access(), as it is.
std::string on_host(const std::string& path) {
  const std::vector<std::string> words = emulator_words();
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    std::string rooted = words[i + 1] + path;
    if (words[i] == "-L" && path.starts_with('/') && access(rooted.c_str(), F_OK) == 0) return rooted;
  }
  return path;
}

std::vector<std::string> as_started(const std::vector<std::string>& argv) {
  std::vector<std::string> words = emulator_words();
  if (words.empty() || argv.empty() || !built_for_target(argv[0])) return argv;
  words.push_back(on_host(argv[0]));
  words.insert(words.end(), argv.begin() + 1, argv.end());
  return words;
}

std::string without_emulator_lines(const std::string& err) {
  if (!emulated()) return err;
  // It may follow a line that the program left without its line feed.
  const std::string note = "qemu: uncaught target signal ";
  std::string kept = err;
  for (std::size_t at; (at = kept.find(note)) != std::string::npos;) {
    const std::size_t end = kept.find('\n', at);
    kept.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return kept;
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace testing_support
