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
      // Lines read a word at a time: 1 to 7 digits and a line feed from one word, with 16 bytes left.
      {"1\n2\n3\n4\n", {1, 2, 3, 4}},
      {"1234567\n", {1234567}},
      {"9999999\n0000000\n", {9999999, 0}},
      {"12345678\n1234567\n", {12345678, 1234567}},
      {"0000001\n1000000\n", {1, 1000000}},
      {"7654321\n1", {7654321, 1}},
      {"123456\r\n12345678", {123456, 12345678}},
      {"+123456\n12345678", {123456, 12345678}},
      {"42\n1234567\n", {42, 1234567}},
      // And 8 to 15 digits from two words, with 16 bytes left.
      {"12345678\n1234567\n", {12345678, 1234567}},
      {"123456789\n12345678", {123456789, 12345678}},
      {"123456789012345\n12345678", {123456789012345, 12345678}},
      {"1234567890123456\n1234567", {1234567890123456, 1234567}},
      {"000000000000007\n123456789", {7, 123456789}},
      {"99999999\n99999999\n9", {99999999, 99999999, 9}},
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
      // Bytes that only a whole word can hold wrongly: non-digits around the digit range, and
      // bytes whose sum carries into the next.
      {"12/4567\n12345678", "InvalidDigit"},
      {"12:4567\n12345678", "InvalidDigit"},
      {"1\xfa\n45678\n123", "InvalidDigit"},
      {"\xff"
       "9\n45678\n123",
       "InvalidDigit"},
      {"12\n\n4567\n123", "Empty"},
      {"\n1234567\n123", "Empty"},
      {"12345678x\n1234567\n", "InvalidDigit"},
      {"1234567x9\n1234567\n", "InvalidDigit"},
      {"12345678\r\r\n123456\n", "InvalidDigit"},
      {"123456789012345/\n1234\n", "InvalidDigit"},
  };
  for (const auto& c : cases) expect_parse_stop([&] { tarvik::read_list(c.text); }, c.kind, c.text);
}

// The list is reserved from a count of its line feeds, taken a word at a time in blocks of 255
// words; texts around those sizes, with line feeds at every position of a word.
TEST(ReadList, ReadsLongTextsWithLineFeedsAtEveryByteOfAWord) {
  for (const std::size_t values : {255u * 4, 255u * 4 + 1, 5000u}) {
    std::string text;
    List expected;
    for (std::size_t i = 0; i < values; ++i) {
      const std::uint64_t v = (i * 7919) % (i % 9 == 0 ? 1 : 100000000);  // 1 to 8 digits
      text += std::to_string(v) + (i % 5 == 0 ? "\r\n" : "\n");
      expected.push_back(v);
    }
    const List read = tarvik::read_list(text);
    EXPECT_EQ(read, expected) << values << " values";
    // Reserved exactly, with one to spare for a last line without its line feed.
    EXPECT_EQ(read.capacity(), values + 1) << values << " values";
  }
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
