#include "lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stop.h"

using testing_support::stop_of;

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  tarvik::for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ForEachLine, CutsAtLineFeedsAndDropsOneTrailingCarriageReturn) {
  using L = std::vector<std::string>;
  const struct {
    std::string text;
    L lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"1\n2\n", {"1", "2"}},
      {"1\n2", {"1", "2"}},
      {"1\n\n2\n", {"1", "", "2"}},
      {"\n1\n", {"", "1"}},
      {"1\n\n", {"1", ""}},
      {"5\r\n", {"5"}},
      {"5\r", {"5"}},
      {"\r\n", {""}},
      {"5\r\r\n", {"5\r"}},
      {"\r5\n", {"\r5"}},
      {"5 \n", {"5 "}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << "text: " << testing::PrintToString(c.text);
}

TEST(ReadFoltage, ReadsUnsignedDecimals) {
  const struct {
    std::string line;
    std::uint64_t value;
  } cases[] = {
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"007", 7},
      {"137", 137},
      {"18446744073709551615", UINT64_MAX},
      {"000000000000000000000018446744073709551615", UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvik::read_foltage(c.line), c.value) << c.line;
}

TEST(ReadFoltage, StopsWithTheFirstErrorTheScanMeets) {
  const struct {
    std::string line;
    const char* kind;
  } cases[] = {
      {"", "Empty"},
      {"+", "Empty"},
      {"++5", "InvalidDigit"},
      {"-5", "InvalidDigit"},
      {"+-5", "InvalidDigit"},
      {" 5", "InvalidDigit"},
      {"5 ", "InvalidDigit"},
      {"0x5", "InvalidDigit"},
      {"5\r", "InvalidDigit"},
      {"\xc3\xa9", "InvalidDigit"},
      {"1a", "InvalidDigit"},
      {"18446744073709551616", "Overflow"},
      {"99999999999999999999", "Overflow"},
      {"99999999999999999999a", "Overflow"},
      {"a99999999999999999999", "InvalidDigit"},
      {"184467440737095516150", "Overflow"},
  };
  for (const auto& c : cases) {
    const auto stop = stop_of([&] { tarvik::read_foltage(c.line); });
    ASSERT_TRUE(stop) << c.line;
    EXPECT_EQ(stop->message,
              std::string("called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ") + c.kind + " }")
        << testing::PrintToString(c.line);
  }
}

TEST(ReadFoltage, StopNamesTheCaller) {
  const auto stop = stop_of([] { tarvik::read_foltage("x"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->where.rfind("tests/lines_test.cpp:", 0), 0u) << stop->where;
}

}  // namespace
