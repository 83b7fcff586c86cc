#include "alloc_failure.h"

#include <cstdint>
#include <cstdlib>

#include "raw_write.h"
#include "text.h"

namespace rt {
namespace {

constexpr int stderr_fd = 2;

[[noreturn]] void write_and_abort(const Text<allocation_message_capacity>& message) {
  raw_write(stderr_fd, message.view());
  std::abort();
}

}  // namespace

Text<allocation_message_capacity> allocation_failure_message(std::size_t count, std::size_t size) {
  Text<allocation_message_capacity> message;
  std::size_t bytes = 0;
  if (!__builtin_mul_overflow(count, size, &bytes)) {
    message << "memory allocation of " << std::uint64_t{bytes} << " bytes failed";
  } else {
    message << "memory allocation of " << std::uint64_t{count} << " elements of " << std::uint64_t{size}
            << " bytes failed";
  }
  return message;
}

void allocation_failed(std::size_t size) { write_and_abort(allocation_failure_message(size, 1)); }

void allocation_failed(std::size_t count, std::size_t size) {
  write_and_abort(allocation_failure_message(count, size));
}

}  // namespace rt
