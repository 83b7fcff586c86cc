#include "list_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using tarvik::check_output;
using tarvik::explain_chain;
using tarvik::explain_list;
using tarvik::Finding;
using tarvik::run_verdict;

const std::string parse = "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ";
const std::string unreachable = "internal error: entered unreachable code";
const std::string none_found = "called `Option::unwrap()` on a `None` value";

// The stop that the program's own run ends with, as the explanation must name it.
std::string verdict_of(const std::string& text) {
  const auto stop = run_verdict(text);
  return stop ? std::string(stop->message()) : "";
}

std::string consecutive(int from, int to, bool descending = false) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    const std::string line = std::to_string(descending ? to + from - i : i) + "\n";
    text += line;
  }
  return text;
}

TEST(ExplainList, FindsNothingInAListWhoseRunCompletes) {
  for (const std::string text : {"1\n2\n3\n6\n", "6\r\n3\n1\r\n2", "+6\r\n003\n1\r\n2\n", "4\n1\n", "1\n3\n4\n7\n"}) {
    const auto e = explain_list(text);
    EXPECT_EQ(e.stop, "") << text;
    EXPECT_TRUE(e.findings.empty()) << text;
    EXPECT_EQ(verdict_of(text), "") << text;
    EXPECT_EQ(check_output("/l.txt", text, run_verdict(text)), "") << text;
  }
}

// Each line that does not read is found where the reader fails: the kind its order decides, and
// the column of the byte it stops at.
TEST(ExplainList, NamesTheLineAndColumnWhereTheReaderFails) {
  const struct {
    std::string text;
    std::uint64_t line, column;
    std::string kind;
    std::string says;  // A part of the warning's text.
  } cases[] = {
      {"1\n\n4\n", 2, 1, "Empty", "it is empty, and a blank line holds no value"},
      {"\n1\n", 1, 1, "Empty", "it is empty"},
      {"1\n4\n\n", 3, 1, "Empty", "the text ends with a blank line"},
      {"1\n\r\n", 2, 1, "Empty", "only a carriage return"},
      {"1\n+\n", 2, 2, "Empty", "only a '+'"},
      {"1\n+\r\n", 2, 2, "Empty", "only a '+'"},
      {"1\n-4\n", 2, 1, "InvalidDigit", "column 1 holds a minus sign"},
      {"1\n4\r\r\n", 2, 2, "InvalidDigit", "column 2 holds a carriage return"},
      {"12 \n", 1, 3, "InvalidDigit", "column 3 holds a space"},
      {"1\t\n", 1, 2, "InvalidDigit", "column 2 holds a tab"},
      {"++5\n", 1, 2, "InvalidDigit", "column 2 holds a '+'"},
      {"+5x\n", 1, 3, "InvalidDigit", "column 3 holds 'x'"},
      {"0x5\n", 1, 2, "InvalidDigit", "column 2 holds 'x'"},
      {"1\n\xc3\xa9\n", 2, 1, "InvalidDigit", "non-ASCII"},
      {"5\x01\n", 1, 2, "InvalidDigit", "the control byte 0x01"},
      {"x99999999999999999999\n", 1, 1, "InvalidDigit", "column 1 holds 'x'"},
      {"99999999999999999999x\n", 1, 20, "Overflow", "at column 20"},
      {"18446744073709551615\n18446744073709551616\n", 2, 20, "Overflow", "pass 18446744073709551615"},
      {"184467440737095516150\n", 1, 21, "Overflow", "at column 21"},
      {"+000000000000000000000018446744073709551616\n", 1, 43, "Overflow", "at column 43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto e = explain_list(c.text);
    EXPECT_EQ(e.stop, parse + c.kind + " }");
    EXPECT_EQ(e.stop, verdict_of(c.text));
    ASSERT_EQ(e.findings.size(), 1u);
    const Finding& f = e.findings[0];
    EXPECT_FALSE(f.note);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.column, c.column);
    EXPECT_EQ(f.text.rfind("line " + std::to_string(c.line) + " does not read as a value: ", 0), 0u) << f.text;
    EXPECT_NE(f.text.find(c.says), std::string::npos) << f.text;
    EXPECT_TRUE(f.text.ends_with("[" + c.kind + "]")) << f.text;
  }
}

// The run stops at the first line that does not read; later ones are listed up to a bound, and
// the chain is not looked at.
TEST(ExplainList, ListsFurtherUnreadableLinesUpToABound) {
  std::string text = "1\n1\n9\n";  // A repeat and a gap, which the chain's checks never reach.
  for (int i = 0; i != 13; ++i) text += i == 0 ? "+\n" : "x\n";
  const auto e = explain_list(text);
  EXPECT_EQ(e.stop, parse + "Empty }");
  EXPECT_EQ(e.stop, verdict_of(text));
  ASSERT_EQ(e.findings.size(), tarvik::listed_unreadable_lines + 1);
  EXPECT_EQ(e.findings[0].line, 4u);
  for (std::size_t i = 1; i != tarvik::listed_unreadable_lines; ++i) {
    EXPECT_EQ(e.findings[i].line, 4 + i);
    EXPECT_EQ(e.findings[i].text,
              "line " + std::to_string(4 + i) +
                  " does not read either: column 1 holds 'x', which is not a digit [InvalidDigit]; the run stops at "
                  "line 4 before it");
  }
  const Finding& more = e.findings.back();
  EXPECT_TRUE(more.note);
  EXPECT_EQ(more.line, 0u);
  EXPECT_EQ(more.text, "3 more lines do not read; the run never reaches them");
}

// When every line reads, the first check of the chain that fails is named at the line where the
// run stops, with the other value's line as a note.
TEST(ExplainChain, NamesTheStepOrCountThatStopsTheRun) {
  const struct {
    std::string text;
    std::string stop;
    std::uint64_t line;
    std::string says;
    std::uint64_t note_line;  // 0 for no note.
  } cases[] = {
      {"1\n2\n3\n9\n", unreachable, 4,
       "a gap: the step from 3 on line 3 up to 9 on line 4 is 6, and the chain's steps must be 1 to 3", 3},
      {"5\n6\n", unreachable, 1,
       "a gap: the step from 0, where the chain starts, up to 5 on line 1 is 5, and the chain's steps must be 1 to 3",
       0},
      {"9\n1\n2\n5\n", unreachable, 1, "the step from 5 on line 4 up to 9 on line 1 is 4", 4},
      {"1\n2\n3\n2\n", unreachable, 4,
       "2 on line 4 repeats 2 on line 2, a step of 0, and the chain's steps must be 1 to 3", 2},
      {"2\n1\n2\n3\n6\n2\n", unreachable, 3, "2 on line 3 repeats 2 on line 1", 1},
      {"0\n1\n", unreachable, 1,
       "0 on line 1 is a step of 0 from the chain's start, and the chain's steps must be 1 to 3: no value may be 0", 0},
      {"1\n0\n0\n", unreachable, 2, "0 on line 2 is a step of 0 from the chain's start", 0},
      {"3\n9\n6\n", none_found, 2, "the chain has no step of 1 between 0 and the largest value, 9: it needs one", 0},
      {"2\n4\n6\n", none_found, 3, "the chain has no step of 1", 0},
      {"1\n2\n3\n", none_found, 3,
       "the chain has no step of 3 between 0 and the largest value, 3: it needs one, and the last step, from 3 to the "
       "top 6, is not counted",
       0},
      {"", none_found, 0, "the list is empty: the chain from 0 to its top 3 has no step of 1", 0},
      // The leading 0's pass is the first to overflow; its count starts from the smallest value.
      {consecutive(1, 74, true) + "77\n", "attempt to add with overflow", 74,
       "the path count overflows: the number of paths from 0, where the chain starts, up to the top 80 passes "
       "18446744073709551615",
       0},
      {consecutive(1, 75, true) + "78\n", "attempt to add with overflow", 75,
       "the path count overflows: the number of paths from 1 on line 75 up to the top 81 passes 18446744073709551615",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    const auto e = explain_list(c.text);
    EXPECT_EQ(e.stop, c.stop);
    EXPECT_EQ(e.stop, verdict_of(c.text));
    ASSERT_EQ(e.findings.size(), c.note_line == 0 ? 1u : 2u);
    EXPECT_FALSE(e.findings[0].note);
    EXPECT_EQ(e.findings[0].line, c.line);
    EXPECT_EQ(e.findings[0].column, c.line == 0 ? 0u : 1u);
    EXPECT_NE(e.findings[0].text.find(c.says), std::string::npos) << e.findings[0].text;
    if (c.note_line != 0) {
      EXPECT_TRUE(e.findings[1].note);
      EXPECT_EQ(e.findings[1].line, c.note_line);
    }
  }
}

// The product needs more than 2^32 lines to overflow; counts carried in stand for them. It is
// named at the value from which the counts' product passes the largest value.
TEST(ExplainChain, NamesTheValueFromWhichTheProductOverflows) {
  const std::uint64_t two32 = std::uint64_t{1} << 32;
  const std::vector<tarvik::Entry> entries = {{5, 1}, {2, 2}, {1, 3}};  // Steps 1, 1, 3.
  // 2^32 ones times 2^32 threes, the last step to the top included, reach 2^64 at the second
  // value; the message gives the counts the run multiplies, those of the whole chain.
  const auto over = explain_chain(entries, {two32 - 2, two32 - 1});
  EXPECT_EQ(over.stop, "attempt to multiply with overflow");
  ASSERT_EQ(over.findings.size(), 1u);
  EXPECT_EQ(over.findings[0].line, 2u);
  EXPECT_EQ(over.findings[0].text,
            "the product of the counts overflows: 4294967296 steps of 1 times 4294967297 steps of 3 pass "
            "18446744073709551615, as the counts do from 2 on");
  // One one-step fewer, and the final product is exactly 2^64 - 1: the run completes.
  const auto exact = explain_chain(entries, {two32 - 3, two32 - 1});
  EXPECT_EQ(exact.stop, "");
  EXPECT_TRUE(exact.findings.empty());
  // The census's checks come first: a gap is reported however large the counts.
  EXPECT_EQ(explain_chain({{1, 1}, {9, 2}}, {two32, two32}).stop, unreachable);
}

// The explanation is a walk of its own, so it is checked against the program's run on lists made
// to reach every check: steps of 0 to 5, zeros, runs long enough to overflow the path count, bad
// lines among good ones, in shuffled order.
TEST(ExplainList, NamesTheStopOfTheProgramsOwnRunOnGeneratedLists) {
  std::mt19937_64 random(15);
  const std::vector<std::string> bad = {"", "+", "\r", "x", " 1", "1 ", "-1", "++1", "1\r", "18446744073709551616"};
  std::map<std::string, int> stops;
  for (int round = 0; round != 4000; ++round) {
    std::vector<std::string> lines;
    const bool long_run = round % 8 == 0;
    const auto count = static_cast<std::size_t>(long_run ? 70 + random() % 10 : random() % 8);
    for (std::uint64_t i = 0, value = 0; i != count; ++i) {
      value += long_run ? (random() % 40 == 0 ? 3 : 1) : random() % 6;
      lines.push_back(random() % 30 == 0 ? bad[static_cast<std::size_t>(random() % bad.size())]
                                         : std::to_string(value));
    }
    if (random() % 2 == 0) std::shuffle(lines.begin(), lines.end(), random);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const std::string verdict = verdict_of(text);
    ++stops[verdict];
    EXPECT_EQ(explain_list(text).stop, verdict) << testing::PrintToString(text);
  }
  // Every kind of ending was reached.
  for (const std::string& stop : {std::string(), parse + "Empty }", parse + "InvalidDigit }", parse + "Overflow }",
                                  unreachable, none_found, std::string("attempt to add with overflow")})
    EXPECT_GT(stops[stop], 0) << stop;
}

// What the build prints: each finding in the compilers' form, the line made visible under it with
// a caret, and the stop the run hits, which the program's own run names.
TEST(CheckOutput, WritesFindingsAsCompilersDo) {
  const std::string text = "1\n2\n3\n2\n";
  const auto stop = run_verdict(text);
  ASSERT_TRUE(stop);
  const std::string at =
      std::string(stop->where.file) + ":" + std::to_string(stop->where.line) + ":" + std::to_string(stop->where.column);
  EXPECT_EQ(at.rfind("src/chain.cpp:", 0), 0u) << at;
  EXPECT_EQ(
      check_output("/a/l.txt", text, stop),
      "/a/l.txt:4:1: warning: 2 on line 4 repeats 2 on line 2, a step of 0, and the chain's steps must be 1 to 3\n"
      "    4 | 2\n"
      "      | ^\n"
      "/a/l.txt:4:1: note: running tarvik stops here: panicked at '" +
          unreachable + "', " + at +
          ", exit status 101\n"
          "/a/l.txt:2:1: note: 2 is here\n"
          "    2 | 2\n"
          "      | ^\n");
  EXPECT_EQ(check_output("/a/l.txt", text, stop, true).substr(0, 21), "/a/l.txt:4:1: error: ");
  EXPECT_EQ(check_output("/a/l.txt", "", run_verdict("")).substr(0, 38), "/a/l.txt: warning: the list is empty: ");
}

TEST(CheckOutput, ShowsTheLineVisiblyAndCutsALongOne) {
  const struct {
    std::string line;
    std::string shown;  // The excerpt: the line and the caret under the failing column.
  } cases[] = {
      {"5\t\\\x01", "    1 | 5\\t\\\\\\x01\n      |  ^\n"},
      {"+\r", "    1 | +\\r\n      |  ^\n"},
      {"\r", "    1 | \\r\n      | ^\n"},
      {"", "    1 | \n      | ^\n"},
      {std::string(89, '0') + "x" + std::string(60, '1'), "    1 | ..." + std::string(32, '0') + "x" +
                                                              std::string(31, '1') + "...\n      | " +
                                                              std::string(35, ' ') + "^\n"},
      {std::string(89, '0') + "x" + std::string(30, '1'),
       "    1 | ..." + std::string(33, '0') + "x" + std::string(30, '1') + "\n      | " + std::string(36, ' ') + "^\n"},
      {std::string(2, '0') + "x" + std::string(80, '1'),
       "    1 | " + std::string(2, '0') + "x" + std::string(61, '1') + "...\n      | " + std::string(2, ' ') + "^\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    const std::string text = c.line + "\n" + "2\n";
    const std::string out = check_output("f", text, run_verdict(text));
    const std::size_t from = out.find('\n') + 1;
    EXPECT_EQ(out.substr(from, out.find("f:1:", from) - from), c.shown) << out;
  }
}

// Where the program's run and the explanation disagree, the check says so and explains nothing.
TEST(CheckOutput, ReportsADisagreementWithTheRunAsItsOwnError) {
  const auto gap = run_verdict("1\n5\n");
  ASSERT_TRUE(gap);
  EXPECT_EQ(check_output("f", "1\n2\n3\n6\n", gap),
            "f: warning: internal error of the list check: the run stops with '" + unreachable +
                "', but the check expects it completes; the list is not explained (please report this)\n");
  EXPECT_EQ(check_output("f", "1\n5\n", std::nullopt),
            "f: warning: internal error of the list check: the run completes, but the check expects it stops with '" +
                unreachable + "'; the list is not explained (please report this)\n");
  EXPECT_EQ(check_output("f", "x\n", gap).substr(0, 50), "f: warning: internal error of the list check: the ");
}

}  // namespace
