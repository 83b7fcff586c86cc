/*
 * Streams short and overlong input into eight-byte buffers and compares the whole view, so a lost
 * mark or line feed fails too.
 */
#include "rt/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, CutsWhatDoesNotFitMarksTheCutAndKeepsTheLineFeed) {
  // Eight bytes: seven for the text, the last kept for a line feed.
  const struct {
    std::string text;
    bool end_line;
    std::string kept;
  } cases[] = {
      {"abc", true, "abc\n"},
      {"abcdefg", true, "abcdefg\n"},
      {"abcdefg", false, "abcdefg"},
      {"abcdefgh", true, "abcd...\n"},
      {"abcdefgh", false, "abcd..."},
      {std::string(300, 'x'), true, "xxxx...\n"},
      {"", true, "\n"},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh buffer, since an earlier cut would block its text.
    rt::Text<8> t;
    t << c.text;
    if (c.end_line) t << rt::end_line;
    EXPECT_EQ(t.view(), c.kept) << c.text;
  }
}

// The equals sign counts too: "=123456" fills the seven bytes exactly, while "=1234567" needs
// eight and keeps four characters before the dots.
TEST(Text, CutsNumbersLikeText) {
  const struct {
    std::uint64_t n;
    std::string kept;
  } cases[] = {
      {0, "=0\n"},
      {123456, "=123456\n"},
      {1234567, "=123...\n"},
      {UINT64_MAX, "=184...\n"},
  };
  for (const auto& c : cases) {
    rt::Text<8> t;
    t << "=" << c.n << rt::end_line;
    EXPECT_EQ(t.view(), c.kept) << c.n;
  }
}

// The line feed still fits after the cut because its byte is reserved; "after" then finds the
// buffer full.
TEST(Text, NothingIsAppendedAfterACutButALineFeed) {
  rt::Text<8> t;
  t << "abcdefgh"
    << "more" << std::uint64_t{5} << rt::end_line << "after";
  EXPECT_EQ(t.view(), "abcd...\n");
}

}  // namespace
