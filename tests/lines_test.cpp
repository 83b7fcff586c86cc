#include "lines.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lines_internal.h"
#include "reference.h"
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

// How reading a whole text ended: its values, or the message of the stop.
struct Read {
  List values;
  std::optional<std::string> stop;
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
  return r.stop ? out << "stop '" << *r.stop << "'" : out << testing::PrintToString(r.values);
}

Read shipped(std::string_view text) {
  Read read;
  if (const auto stop = stop_of([&] { read.values = tarvik::read_list(text); })) read = {{}, stop->message};
  return read;
}

Read expected(std::string_view text) {
  Read read;
  for (const auto& line : reference::split(text)) {
    const auto value = reference::read_line(line);
    if (!value.value) return {{}, value.stop->message};
    read.values.push_back(*value.value);
  }
  return read;
}

// The pieces joined into one string.
template <typename... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string joined;
  (joined += ... += pieces);
  return joined;
}

Read expected_line(std::string_view line) { return expected(std::string(line) + "\n"); }

// Sixteen digits: a line that the word path never takes, which leaves the lines before it within
// its reach.
const std::string tail = "1234567890123456\n";
constexpr std::uint64_t tail_value = 1234567890123456;

// How a text is cut into lines and which forms of a line read, whichever reader takes each line;
// the tests below pin that every reader agrees and that none reads past the text.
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
      {"1234567\n", {1234567}},
      {"12345678\n1234567\n", {12345678, 1234567}},  // 17 bytes: the second line is the full reader's
      {"99999999\n99999999\n9", {99999999, 99999999, 9}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarvik::read_list(c.text), c.values) << "text: " << testing::PrintToString(c.text);
}

// Lines within the word path's reach: each starts with at least 16 bytes left, which the 16-digit
// tail line keeps so. Beside them, lines it declines (a sign, a carriage return, 16 digits), which
// the full reader takes, and the last ones. What is pinned is each line's value: which reader took
// it cannot be seen, since both read every line alike. A word path taken with fewer than its 16
// bytes left reads past the text, which ReadsNothingPastTheEndOfTheText sees; one taken later, or
// never, costs only time, which bench/reader.sh measures.
TEST(ReadList, LinesAtTheWordPathsEdgesReadAsTheirValues) {
  const struct {
    std::string text;
    List values;
  } cases[] = {
      // 1 to 7 digits and the line feed from one word.
      {"1\n2\n3\n4\n" + tail, {1, 2, 3, 4, tail_value}},
      {"1234567\n" + tail, {1234567, tail_value}},
      {"9999999\n0000000\n" + tail, {9999999, 0, tail_value}},
      {"0000001\n1000000\n" + tail, {1, 1000000, tail_value}},
      {"42\n1234567\n" + tail, {42, 1234567, tail_value}},
      {"7654321\n" + tail + "1", {7654321, tail_value, 1}},
      // The longest line of one word, then the shortest of two.
      {"1234567\n12345678\n" + tail, {1234567, 12345678, tail_value}},
      // Lines the word path hands over whole, then one it takes.
      {"123456\r\n12345678\n" + tail, {123456, 12345678, tail_value}},
      {"+123456\n12345678\n" + tail, {123456, 12345678, tail_value}},
      // 8 to 15 digits from two words, the line feed anywhere in the second.
      {"12345678\n1234567\n" + tail, {12345678, 1234567, tail_value}},
      {"123456789\n12345678\n" + tail, {123456789, 12345678, tail_value}},
      {"123456789012345\n12345678\n" + tail, {123456789012345, 12345678, tail_value}},
      {"1234567890123456\n1234567\n" + tail, {1234567890123456, 1234567, tail_value}},
      {"000000000000007\n123456789\n" + tail, {7, 123456789, tail_value}},
      {"99999999\n99999999\n9\n" + tail, {99999999, 99999999, 9, tail_value}},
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
      // Bytes that only a whole word can hold wrongly, each within the word path's reach:
      // non-digits around the digit range, bytes whose sum carries into the next, line feeds
      // where a line would be empty, and bad bytes in either word.
      {"12/4567\n" + tail, "InvalidDigit"},
      {"12:4567\n" + tail, "InvalidDigit"},
      {"1\xfa\n45678\n" + tail, "InvalidDigit"},
      {"\xff"
       "9\n45678\n" +
           tail,
       "InvalidDigit"},
      {"12\n\n4567\n" + tail, "Empty"},
      {"\n1234567\n" + tail, "Empty"},
      {"12345678x\n1234567\n", "InvalidDigit"},
      {"1234567x9\n1234567\n", "InvalidDigit"},
      {"12345678\r\r\n123456\n", "InvalidDigit"},
      {"123456789012345/\n1234\n", "InvalidDigit"},
  };
  for (const auto& c : cases) expect_parse_stop([&] { tarvik::read_list(c.text); }, c.kind, c.text);
}

// The list check's action goes on past each line that does not read, in the word path's reach or
// not: every line is counted, the first ones kept with their number, offset, failure and the end
// of their text, and each is read as 0 so that the others keep their places.
TEST(ReadList, RecordingGoesOnPastEveryLineThatDoesNotRead) {
  struct Unread {
    std::uint64_t index;
    std::size_t offset, end;
    tarvik::ParseKind kind;
    std::size_t column;
    bool operator==(const Unread&) const = default;
  };
  using tarvik::ParseKind;
  const struct {
    std::string text;
    std::size_t keep;
    List values;
    std::uint64_t count;
    std::vector<Unread> kept;
  } cases[] = {
      {"1\n2\n", 3, {1, 2}, 0, {}},
      {"x\n", 3, {0}, 1, {{0, 0, 1, ParseKind::invalid_digit, 1}}},
      {"1\n\n+\r\n4", 3, {1, 0, 0, 4}, 2, {{1, 2, 2, ParseKind::empty, 1}, {2, 3, 5, ParseKind::empty, 2}}},
      {"12x4567\n" + tail + "99999999999999999999\n7",
       1,
       {0, tail_value, 0, 7},
       2,
       {{0, 0, 7, ParseKind::invalid_digit, 3}}},
      {"5\r\r\n6\r\n-7",
       2,
       {0, 6, 0},
       2,
       {{0, 0, 3, ParseKind::invalid_digit, 2}, {2, 7, 9, ParseKind::invalid_digit, 1}}},
      {"a\nb\nc\nd\n", 0, {0, 0, 0, 0}, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    tarvik::Unreadable unreadable;
    EXPECT_EQ(tarvik::read_list(c.text, tarvik::RecordUnreadable{&unreadable, c.keep}), c.values);
    EXPECT_EQ(unreadable.count, c.count);
    EXPECT_FALSE(unreadable.too_many);
    std::vector<Unread> kept;
    for (const tarvik::UnreadLine& u : unreadable.first) {
      kept.push_back({u.index, u.offset, u.cut.end, u.failure.kind, u.failure.column});
      EXPECT_EQ(u.cut.line.data(), c.text.data() + u.offset) << "the cut line starts where the line does";
    }
    EXPECT_EQ(kept.size(), c.kept.size());
    EXPECT_TRUE(kept == c.kept);
  }
}

// Lines of every length from 1 to 20 digits, each through every reader that can take it: the word
// reading on its own, the list reader where the line has the word path's 16 bytes before the
// tail and where it is the last line, with and without its line feed, with a sign or a carriage
// return that send it to the full reader; and the full reader on its own. All must agree with the
// reference model on every line.
TEST(ReadList, EveryReaderAgreesOnLinesOfEveryLength) {
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string lines[] = {
        std::string("12345678901234567890").substr(0, length),
        std::string("98765432109876543210").substr(0, length),  // over 2^64 at 20 digits
        std::string(length, '9'),
        std::string(length - 1, '0').insert(0, 1, '1'),
        std::string(length - 1, '0').append(1, '1'),
    };
    for (const std::string& line : lines) {
      SCOPED_TRACE("line " + line);
      const Read want = expected_line(line);
      const auto with = [&](Read r, std::uint64_t also) {
        if (!r.stop) r.values.push_back(also);
        return r;
      };
      Read full;
      if (const auto stop = stop_of([&] { full.values = {tarvik::read_foltage(line)}; })) full = {{}, stop->message};
      EXPECT_EQ(full, want) << "the full reader";

      const std::string reached = cat(line, "\n", tail);
      const tarvik::WordLine words = tarvik::read_words(reached.data());
      if (length <= 15) {
        EXPECT_EQ(words.length, length) << "the word reading must take a line of 1 to 15 digits";
        EXPECT_EQ(words.value, want.values.at(0)) << "the word reading";
      } else {
        EXPECT_EQ(words.length, 0u) << "the word reading must leave a line of 16 digits or more";
      }
      EXPECT_EQ(shipped(reached), with(want, tail_value)) << "the list reader, the line in the word path's reach";
      EXPECT_EQ(shipped(line), want) << "the list reader, the last line without its line feed";
      EXPECT_EQ(shipped(line + "\n"), want) << "the list reader, the last line";
      EXPECT_EQ(shipped(cat(line, "\r\n", tail)), with(want, tail_value)) << "the list reader, with a carriage return";
      EXPECT_EQ(shipped(cat("+", line, "\n", tail)), with(want, tail_value)) << "the list reader, with a sign";
    }
  }
}

// Every byte that sits just outside or inside the digits, every control byte, and bytes whose sum
// carries into the next, at every position of both words of the word path, in lines of every
// length the word path takes: the list reader must end as the reference model does.
TEST(ReadList, EveryByteAtEveryPositionOfBothWordsReadsAsTheReference) {
  std::vector<char> bytes = {'/', '0',    '1',    '8',    '9',    ':',    ' ',   '+',
                             '-', '\x7f', '\x80', '\xb0', '\xb9', '\xfa', '\xff'};
  for (int c = 0; c < 0x20; ++c) bytes.push_back(static_cast<char>(c));
  std::size_t cases = 0, by_words = 0;
  for (std::size_t length = 1; length <= 15; ++length) {
    const std::string base = std::string("987654321098765").substr(0, length) + "\n" + tail;
    for (std::size_t at = 0; at < 16; ++at) {
      for (const char byte : bytes) {
        std::string text = base;
        text[at] = byte;
        ASSERT_EQ(shipped(text), expected(text)) << "text: " << testing::PrintToString(text);
        by_words += tarvik::read_words(text.data()).length != 0;
        ++cases;
      }
    }
  }
  EXPECT_GT(by_words, cases / 4);  // Many of the bytes leave a line that the word path still takes.
}

// Texts that end where the readable memory does, at an inaccessible page, in every build: a read
// past the end of the text faults. Each text is read in a child, which names it before reading.
TEST(ReadList, ReadsNothingPastTheEndOfTheText) {
  std::vector<std::string> texts;
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string line = std::string("12345678901234567890").substr(0, length);
    for (const std::string& last : {line, line + "\n", line + "\r\n", line + "\r", "+" + line}) {
      texts.push_back(last);
      texts.push_back("7\n" + last);
      texts.push_back(tail + last);
    }
  }
  texts.insert(texts.end(), {"", "\n", "1\n\n", std::string(17, '\n'), "12x"});
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EXIT(
      {
        void* const map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED || mprotect(static_cast<char*>(map) + page, page, PROT_NONE) != 0) std::_Exit(2);
        char* const guard = static_cast<char*>(map) + page;
        for (const std::string& text : texts) {
          std::fprintf(stderr, "reading %s\n", testing::PrintToString(text).c_str());
          char* const start = guard - text.size();
          std::memcpy(start, text.data(), text.size());
          const Read got = shipped({start, text.size()});
          if (!(got == expected(text))) std::_Exit(3);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// A text that is a view of a larger buffer ends one byte before a line feed of that buffer, or
// before a digit: the reader takes its last line as it ends in the view, and counts no line feed
// past it.
TEST(ReadList, ReadsNoByteAfterAViewOfALargerBuffer) {
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string line = std::string("98765432109876543210").substr(0, length);
    for (const std::string& text : {line, "7\n" + line, tail + line, cat(tail, tail, line)}) {
      for (const char after : {'\n', '9'}) {
        const std::string buffer = cat(text, after, "\n", tail);
        const std::string_view view(buffer.data(), text.size());
        const Read want = expected(text);
        List got;
        const auto stop = stop_of([&] { got = tarvik::read_list(view); });
        if (want.stop) {
          ASSERT_TRUE(stop) << testing::PrintToString(text);
          EXPECT_EQ(stop->message, *want.stop);
          continue;
        }
        ASSERT_FALSE(stop) << testing::PrintToString(text) << " stopped with " << stop->message;
        EXPECT_EQ(got, want.values) << testing::PrintToString(text) << " followed by " << after;
        EXPECT_EQ(got.capacity(), want.values.size()) << "a line feed past the view was counted";
      }
    }
  }
}

// The list is reserved from a count of its line feeds, taken a word at a time in blocks of 255
// words, each byte of a word with a counter of its own. Lines of equal length put their line feeds
// at the same bytes of every word, so that one counter gains one per word and fills at 255; others
// put them at every byte of a word. The capacity is exactly one more than the lines, with one to
// spare for a last line without its line feed.
TEST(ReadList, CountsLineFeedsExactlyWhereOneByteCounterFills) {
  const auto equal_lines = [](std::size_t count, std::size_t width) {
    std::string text;
    List values;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t v = 1 + i % 9;
      text += std::string(width - 2, '0') + std::to_string(v) + "\n";
      values.push_back(v);
    }
    return std::make_pair(text, values);
  };
  const auto mixed_lines = [](std::size_t count) {
    std::string text;
    List values;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t v = (i * 7919) % (i % 9 == 0 ? 1 : 100000000);  // 1 to 8 digits
      text += std::to_string(v) + (i % 5 == 0 ? "\r\n" : "\n");
      values.push_back(v);
    }
    return std::make_pair(text, values);
  };
  std::vector<std::pair<std::string, List>> cases;
  for (const std::size_t width : {2u, 4u, 8u, 16u})
    for (const std::size_t words : {255u, 256u, 510u, 511u, 2000u})
      cases.push_back(equal_lines(words * 8 / width, width));
  for (const std::size_t count : {255u * 4, 255u * 4 + 1, 5000u}) cases.push_back(mixed_lines(count));
  for (const auto& [text, values] : cases) {
    for (const bool last_line_feed : {true, false}) {
      const std::string_view read = last_line_feed ? text : std::string_view(text).substr(0, text.size() - 1);
      const List got = tarvik::read_list(read);
      EXPECT_EQ(got, values) << values.size() << " lines of " << text.size() << " bytes";
      // One line feed fewer without the last, and still one element to spare beside them.
      EXPECT_EQ(got.capacity(), last_line_feed ? values.size() + 1 : values.size())
          << values.size() << " lines of " << text.size() << " bytes";
    }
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
  // The reference model, which the differential tests trust, stops alike at each bound.
  for (const auto& c : cases) EXPECT_EQ(shipped(c.line + "\n"), expected_line(c.line)) << c.line;
}

}  // namespace
