// The replacement allocator in this process itself: valgrind replaces operator new and delete in
// every program it runs, so only a test in the process sees what these forms do.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "target.h"

#ifndef __cpp_sized_deallocation
// The replacement allocator defines the sized forms whether or not the compiler calls them
// (clang does not by default); the tests call them by name.
void operator delete(void* p, std::size_t size) noexcept;
void operator delete[](void* p, std::size_t size) noexcept;
void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept;
void operator delete[](void* p, std::size_t size, std::align_val_t alignment) noexcept;
#endif

namespace {

#ifdef TARVIK_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr auto aligned = static_cast<std::align_val_t>(64);

// Bytes the C library's allocator holds for the program, from the heap and in mappings of their own.
std::size_t bytes_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Passes `p` through a volatile store, so that no new and delete pair is elided.
void* volatile kept;
void* keep(void* p) {
  kept = p;
  return kept;
}

TEST(Allocate, NonThrowingFormsReturnNullForWhatCannotBeMet) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's allocator reports an impossible size instead of returning null";
  const std::size_t sizes[] = {
      testing_support::unmet_size,       // More than any address space.
      SIZE_MAX,                          // Rounded up to the huge page, it would wrap to 0.
      SIZE_MAX - huge_page + 2,          // The smallest size whose rounding wraps.
      SIZE_MAX - huge_page - huge_page,  // Rounds without wrapping, and still too big.
  };
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    EXPECT_EQ(keep(operator new(size, std::nothrow)), nullptr);
    EXPECT_EQ(keep(operator new[](size, std::nothrow)), nullptr);
    EXPECT_EQ(keep(operator new(size, aligned, std::nothrow)), nullptr);
    EXPECT_EQ(keep(operator new[](size, aligned, std::nothrow)), nullptr);
  }
}

TEST(Allocate, BlocksAreAlignedAsAskedWhateverTheirSize) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{24}, huge_page - 1, huge_page, 3 * huge_page + 5}) {
    SCOPED_TRACE(size);
    void* plain = operator new(size);
    void* over = operator new(size, static_cast<std::align_val_t>(4096));
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(over) % 4096, 0u);
    operator delete(plain, size);
    operator delete(over, size, static_cast<std::align_val_t>(4096));
  }
}

// Every form of delete gives its block back, for a small block and for one taken as a huge page:
// a hundred rounds of each leave the C library's count within a few blocks of where it began. It
// may keep a few freed blocks for reuse (its per-thread cache counts them as in use); a delete
// that lost its block would leave a hundred.
TEST(Deallocate, EveryFormGivesTheMemoryBack) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's allocator does not keep the C library's counts";
  const struct {
    const char* form;
    void* (*allocate)(std::size_t);
    void (*release)(void*, std::size_t);
  } forms[] = {
      {"delete", [](std::size_t n) { return operator new(n); }, [](void* p, std::size_t) { operator delete(p); }},
      {"sized delete", [](std::size_t n) { return operator new(n); },
       [](void* p, std::size_t n) { operator delete(p, n); }},
      {"delete[]", [](std::size_t n) { return operator new[](n); }, [](void* p, std::size_t) { operator delete[](p); }},
      {"sized delete[]", [](std::size_t n) { return operator new[](n); },
       [](void* p, std::size_t n) { operator delete[](p, n); }},
      {"aligned delete", [](std::size_t n) { return operator new(n, aligned); },
       [](void* p, std::size_t) { operator delete(p, aligned); }},
      {"sized aligned delete", [](std::size_t n) { return operator new(n, aligned); },
       [](void* p, std::size_t n) { operator delete(p, n, aligned); }},
      {"aligned delete[]", [](std::size_t n) { return operator new[](n, aligned); },
       [](void* p, std::size_t) { operator delete[](p, aligned); }},
      {"sized aligned delete[]", [](std::size_t n) { return operator new[](n, aligned); },
       [](void* p, std::size_t n) { operator delete[](p, n, aligned); }},
      {"nothrow delete", [](std::size_t n) { return operator new(n, std::nothrow); },
       [](void* p, std::size_t) { operator delete(p, std::nothrow); }},
      {"nothrow delete[]", [](std::size_t n) { return operator new[](n, std::nothrow); },
       [](void* p, std::size_t) { operator delete[](p, std::nothrow); }},
      {"aligned nothrow delete", [](std::size_t n) { return operator new(n, aligned, std::nothrow); },
       [](void* p, std::size_t) { operator delete(p, aligned, std::nothrow); }},
      {"aligned nothrow delete[]", [](std::size_t n) { return operator new[](n, aligned, std::nothrow); },
       [](void* p, std::size_t) { operator delete[](p, aligned, std::nothrow); }},
  };
  const std::size_t cached_blocks = 16;
  for (const auto& f : forms) {
    for (const std::size_t size : {std::size_t{1000}, huge_page + 1}) {
      SCOPED_TRACE(testing::Message() << f.form << " of " << size << " bytes");
      f.release(keep(f.allocate(size)), size);  // The first round may grow the heap for good.
      const std::size_t before = bytes_in_use();
      for (int round = 0; round != 100; ++round) f.release(keep(f.allocate(size)), size);
      EXPECT_LT(bytes_in_use(), before + cached_blocks * size);
    }
  }
}

}  // namespace
