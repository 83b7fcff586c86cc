#include "rt/signals.h"

#include <gtest/gtest.h>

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

}  // namespace
