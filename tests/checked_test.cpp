#include "rt/checked.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "stop.h"

using testing_support::stop_of;
using testing_support::where_stops;

namespace {

constexpr std::uint64_t max = UINT64_MAX;

// A check of no program's: the runtime carries its number without knowing what it names.
constexpr rt::CheckTag<7> check{};

TEST(Checked, ReturnsExactResultsUpToTheBoundary) {
  EXPECT_EQ(rt::checked_add(check, max - 3, 3), max);
  EXPECT_EQ(rt::checked_sub(check, 5, 5), 0u);
  EXPECT_EQ(rt::add_at(check, max - 1, std::uint64_t{1}), max);
  EXPECT_EQ(rt::mul_at(check, std::uint64_t{1} << 32, (std::uint64_t{1} << 32) - 1),
            max - ((std::uint64_t{1} << 32) - 1));
  EXPECT_EQ(rt::sub_at(check, INT64_MIN + 1, std::int64_t{1}), INT64_MIN);
  EXPECT_EQ(rt::sub_at(check, std::int64_t{-1}, INT64_MAX), INT64_MIN);
}

TEST(Checked, OverflowStopsWithItsMessage) {
  const struct {
    void (*op)();
    const char* message;
  } cases[] = {
      {[] { (void)rt::checked_add(check, max, 1); }, "attempt to add with overflow"},
      {[] { (void)rt::add_at(check, max - 2, std::uint64_t{3}); }, "attempt to add with overflow"},
      {[] { (void)rt::checked_sub(check, 0, 1); }, "attempt to subtract with overflow"},
      {[] { (void)rt::sub_at(check, std::uint64_t{3}, std::uint64_t{4}); }, "attempt to subtract with overflow"},
      {[] { (void)rt::sub_at(check, std::int64_t{0}, INT64_MIN); }, "attempt to subtract with overflow"},
      {[] { (void)rt::sub_at(check, INT64_MIN, std::int64_t{1}); }, "attempt to subtract with overflow"},
      {[] { (void)rt::mul_at(check, std::uint64_t{1} << 32, std::uint64_t{1} << 32); },
       "attempt to multiply with overflow"},
  };
  for (const auto& c : cases) {
    const auto stop = stop_of(c.op);
    ASSERT_TRUE(stop) << c.message;
    EXPECT_EQ(stop->message, c.message);
  }
}

TEST(Checked, AtFormsNameTheCallerAndSharedRoutinesNameThemselves) {
  const std::string add_here = where_stops([] { (void)rt::add_at(check, max, std::uint64_t{1}); });
  const std::string add_there = where_stops([] { (void)rt::add_at(check, max, std::uint64_t{1}); });
  EXPECT_EQ(add_here.rfind("tests/checked_test.cpp:", 0), 0u) << add_here;
  EXPECT_NE(add_here, add_there);

  const std::string shared_add = where_stops([] { (void)rt::checked_add(check, max, 1); });
  EXPECT_EQ(shared_add, where_stops([] { (void)rt::checked_add(check, 1, max); }));
  EXPECT_EQ(shared_add.rfind("src/rt/checked.h:", 0), 0u) << shared_add;

  const std::string shared_sub = where_stops([] { (void)rt::checked_sub(check, 0, 1); });
  EXPECT_EQ(shared_sub, where_stops([] { (void)rt::checked_sub(check, 7, 9); }));
  EXPECT_EQ(shared_sub.rfind("src/rt/checked.h:", 0), 0u) << shared_sub;
  EXPECT_NE(shared_add, shared_sub);
}

// The text of line `number` of this file.
std::string source_line(int number) {
  std::ifstream file(PROJECT_SOURCE_DIR "/tests/checked_test.cpp");
  std::string line;
  // Counts from 1, as __LINE__ does. If the file cannot be opened the text stays empty, and the
  // caller's search for the callee fails.
  for (int at = 0; at < number && std::getline(file, line); ++at) {
  }
  return line;
}

// g++ names the column of the call's opening parenthesis, clang the column where the callee's
// name begins; both count from 1.
TEST(Location, NamesTheFileLineAndColumnOfTheCall) {
  const int line = __LINE__ + 1;
  const std::string where = where_stops([] { (void)rt::add_at(check, max, std::uint64_t{1}); });
  const std::string text = source_line(line);
  const std::size_t callee = text.find("rt::add_at(");
  ASSERT_NE(callee, std::string::npos) << text;
#ifdef __clang__
  const std::size_t column = callee + 1;
#else
  const std::size_t column = callee + std::string("rt::add_at").size() + 1;
#endif
  EXPECT_EQ(where, "tests/checked_test.cpp:" + std::to_string(line) + ":" + std::to_string(column));
}

}  // namespace
