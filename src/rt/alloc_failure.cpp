#include "alloc_failure.h"

#include <cstdint>
#include <cstdlib>

#include "raw_write.h"
#include "text.h"

namespace rt {
namespace {

constexpr int stderr_fd = 2;
// Room for the longer message: two numbers of up to 20 digits and the words around them.
constexpr std::size_t message_capacity = 96;

[[noreturn]] void write_and_abort(const Text<message_capacity>& message) {
  raw_write(stderr_fd, message.view());
  std::abort();
}

}  // namespace

void allocation_failed(std::size_t size) {
  Text<message_capacity> message;
  message << "memory allocation of " << std::uint64_t{size} << " bytes failed";
  write_and_abort(message);
}

void allocation_failed(std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  if (!__builtin_mul_overflow(count, size, &bytes)) allocation_failed(bytes);
  Text<message_capacity> message;
  message << "memory allocation of " << std::uint64_t{count} << " elements of " << std::uint64_t{size}
          << " bytes failed";
  write_and_abort(message);
}

}  // namespace rt
