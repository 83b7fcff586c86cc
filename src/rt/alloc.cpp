// Every allocation that cannot be met ends the process at once with one message. Nothing
// unwinds and standard output is not written out: with memory gone, nothing else is safe to run.
// The non-throwing forms still report failure to their callers by returning null, as they must.

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "alloc_failure.h"

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

void* try_allocate_exact(std::size_t size, std::size_t alignment) noexcept {
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

// A block of 2 MiB or more is aligned and rounded to 2 MiB and marked for huge pages, so that
// the kernel backs it with a few large pages instead of thousands of small ones, each with a
// fault of its own. Smaller blocks are left as they are: a small list touches no huge page.
// Rounding and alignment take up to 4 MiB more address space than the block itself; under an
// address-space limit that the block alone would meet, it is asked for exactly instead.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order of operator new's own arguments.
void* try_allocate_huge(std::size_t size, std::size_t alignment) noexcept {
  const std::size_t rounded = (size + huge_page - 1) & ~(huge_page - 1);
  void* p = nullptr;
  if (rounded >= size && posix_memalign(&p, alignment > huge_page ? alignment : huge_page, rounded) == 0) {
    madvise(p, rounded, MADV_HUGEPAGE);  // Only advice: without huge pages the block still serves.
    return p;
  }
  return try_allocate_exact(size, alignment);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order of operator new's own arguments.
void* try_allocate(std::size_t size, std::size_t alignment = 0) noexcept {
  if (size == 0) size = 1;  // Every allocation must have an address of its own.
  if (size >= huge_page) return try_allocate_huge(size, alignment);
  return try_allocate_exact(size, alignment);
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
  void* p = try_allocate(size, alignment);
  if (p == nullptr) rt::allocation_failed(size);
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return try_allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return try_allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
