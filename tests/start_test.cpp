#include "rt/start.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "rt/fatal.h"

namespace {

void returns() {}

[[noreturn]] void stops() { rt::panic(rt::Location::here(), "stopped"); }

// Each body runs in a child of its own, since start-up changes the whole process: a plain
// function, as a name or as a pointer, and a lambda, each turned into the status of its end.
TEST(Start, RunsAnyCallableAndTurnsHowItEndsIntoTheStatus) {
  void (*const pointer)() = returns;
  EXPECT_EXIT(std::_Exit(rt::start("TARVIK_TEST_BACKTRACE", returns)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(rt::start("TARVIK_TEST_BACKTRACE", stops)), testing::ExitedWithCode(rt::stopped_status),
              "stopped");
  EXPECT_EXIT(std::_Exit(rt::start("TARVIK_TEST_BACKTRACE", pointer)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(rt::start("TARVIK_TEST_BACKTRACE", [] { stops(); })),
              testing::ExitedWithCode(rt::stopped_status), "stopped");
}

}  // namespace
