#include "fatal.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "raw_write.h"
#include "text.h"
#include "thread.h"

namespace rt {
namespace {

constexpr int stderr_fd = 2;

constinit const char* backtrace_variable = nullptr;

bool backtrace_requested() {
  const char* value = std::getenv(backtrace_variable);
  return value != nullptr && std::strcmp(value, "0") != 0;
}

// Every address is written whole, two hex digits a byte of the target's pointers, so that the
// frames' addresses line up.
constexpr int address_digits = 2 * sizeof(std::uintptr_t);

_Unwind_Reason_Code write_frame(_Unwind_Context* context, void* counter) {
  auto& index = *static_cast<std::uint64_t*>(counter);
  const auto ip = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  if (ip == 0) return _URC_END_OF_STACK;
  Text<512> line;
  line << "  " << index++ << ": 0x";
  for (int shift = 4 * (address_digits - 1); shift >= 0; shift -= 4)
    line << std::string_view(&"0123456789abcdef"[(ip >> shift) & 0xf], 1);
  // Only symbols the dynamic loader can see have names here; the rest stay addresses.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the unwinder gives the address as an integer.
  void* const address = reinterpret_cast<void*>(ip);
  Dl_info info;
  if (dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
    // The stop is not a signal handler and has allocated its exception already, so the demangler
    // may allocate too. A name it cannot read is written as the loader gave it.
    int status = 0;
    char* const demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    line << " - " << (status == 0 && demangled != nullptr ? demangled : info.dli_sname);
    std::free(demangled);  // The demangler's buffer comes from malloc.
  }
  line << end_line;
  raw_write(stderr_fd, line.view());
  return _URC_NO_REASON;
}

}  // namespace

void name_backtrace_variable(const char* name) { backtrace_variable = name; }

void panic(Location where, std::string_view message, std::string_view detail, StopId id) {
  Stop stop{where, {}, id};
  stop.text << message << detail;

  Text<1024> line;
  line << "thread '" << thread_name() << "' panicked at '" << stop.message() << "', " << where.file << ":"
       << std::uint64_t{where.line} << ":" << std::uint64_t{where.column} << end_line;
  raw_write(stderr_fd, line.view());
  if (backtrace_variable == nullptr) {
    // No program has named the variable, so there is nothing to tell the user to set.
  } else if (backtrace_requested()) {
    raw_write(stderr_fd, "stack backtrace:\n");
    std::uint64_t index = 0;
    _Unwind_Backtrace(write_frame, &index);
  } else {
    Text<256> note;
    note << "note: run with `" << backtrace_variable << "=1` environment variable to display a backtrace" << end_line;
    raw_write(stderr_fd, note.view());
  }
  throw stop;
}

}  // namespace rt
