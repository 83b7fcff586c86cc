#include "lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stop.h"

using testing_support::stop_of;

namespace {

using List = std::vector<std::uint64_t>;

// Expects `read` to stop with the reader's message for `kind`, naming its caller in this file.
template <typename F>
void expect_parse_stop(F read, const char* kind, const std::string& input) {
  const auto stop = stop_of(read);
  ASSERT_TRUE(stop) << testing::PrintToString(input);
  EXPECT_EQ(stop->message,
            std::string("called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ") + kind + " }")
      << testing::PrintToString(input);
  EXPECT_EQ(stop->where.rfind("tests/lines_test.cpp:", 0), 0u) << stop->where;
}

// The list reader reads common lines in its own scan and hands every other line to read_foltage,
// so each case here is built to take one path or the other, or to switch between them.
TEST(ReadList, CutsAtLineFeedsAndDropsOneTrailingCarriageReturn) {
  const struct {
    std::string text;
    List values;
  } cases[] = {
      {"", {}},
      {"1\n2\n", {1, 2}},
      {"1\n2", {1, 2}},
      {"5\r\n", {5}},
      {"5\r", {5}},
      {"+5\n7\n", {5, 7}},
      {"7\n+5", {7, 5}},
      {"12\r\n34\n", {12, 34}},
      {"0000000000000000007\n", {7}},
      {"00000000000000000007\n", {7}},
      {"18446744073709551615\n1\n", {UINT64_MAX, 1}},
      {"1234567890123456789\n9999999999999999999", {1234567890123456789u, 9999999999999999999u}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarvik::read_list(c.text), c.values) << "text: " << testing::PrintToString(c.text);
}

TEST(ReadList, StopsAtTheFirstLineThatDoesNotRead) {
  const struct {
    std::string text;
    const char* kind;
  } cases[] = {
      {"\n", "Empty"},
      {"1\n\n2\n", "Empty"},
      {"1\n\n", "Empty"},
      {"\r\n", "Empty"},
      {"1\n+\n", "Empty"},
      {"5\r\r\n", "InvalidDigit"},
      {"\r5\n", "InvalidDigit"},
      {"5 \n", "InvalidDigit"},
      {"12x\n", "InvalidDigit"},
      {"1\n-2\n", "InvalidDigit"},
      {"99999999999999999999\n", "Overflow"},
      {"99999999999999999999x\n", "Overflow"},
      {"1\nx\n99999999999999999999\n", "InvalidDigit"},
  };
  for (const auto& c : cases) expect_parse_stop([&] { tarvik::read_list(c.text); }, c.kind, c.text);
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
  for (const auto& c : cases) expect_parse_stop([&] { tarvik::read_foltage(c.line); }, c.kind, c.line);
}

TEST(ReadFoltage, StopNamesTheCaller) {
  const auto stop = stop_of([] { tarvik::read_foltage("x"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->where.rfind("tests/lines_test.cpp:", 0), 0u) << stop->where;
}

}  // namespace
