// What the tests need to know of the processor the programs under test were built for, and how
// to start them: directly, or through the emulator that runs a cross build.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace testing_support {

/// A block no allocation can meet on any target: three quarters of the address space, where the
/// program, its libraries and its stack lie too.
inline constexpr std::size_t unmet_size = std::size_t{3} << (std::numeric_limits<std::size_t>::digits - 2);

/// The program interpreter (the dynamic loader) that the ELF file at `path` names; empty when it
/// names none or is not an ELF file.
std::string interpreter(const std::string& path);

/// Whether the programs under test run under an emulator rather than on the processor itself.
bool emulated();

/// Where the file that a program under test knows as `path` is on the machine: under the
/// emulator's root for a file of the target's system, such as its loader.
std::string on_host(const std::string& path);

/// `argv` as it must be started: through the emulator, with the target's root applied to its
/// path, when it is a program built for the target under emulation; unchanged otherwise.
std::vector<std::string> as_started(const std::vector<std::string>& argv);

/// `err` without the lines that the emulator writes of its own, such as the one it writes when
/// a signal ends the program it runs.
std::string without_emulator_lines(const std::string& err);

/// The path of the program `name` on PATH; empty when it is not there.
std::string find_program(const std::string& name);

}  // namespace testing_support
