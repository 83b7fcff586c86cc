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

// A callable with state of its own: start-up must call it where it lies, not a copy, or what the
// call does to it is lost to the caller.
TEST(Start, CallsTheCallableItselfNotACopy) {
  struct Counted {
    int calls = 0;
    void operator()() { ++calls; }
  };
  EXPECT_EXIT(
      {
        Counted body;
        const int status = rt::start("TARVIK_TEST_BACKTRACE", body);
        std::_Exit(body.calls == 1 ? status : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
