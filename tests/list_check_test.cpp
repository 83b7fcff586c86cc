#include "list_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "list_check_internal.h"
#include "process.h"
#include "reference.h"
#include "stops.h"
#include "target.h"

namespace {

using tarvik::Check;
using tarvik::check_output;
using tarvik::explain_list;
using tarvik::Finding;
using tarvik::Level;
using tarvik::message;
using tarvik::run_verdict;
using tarvik::stop_id;

const std::string parse = "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ";
const std::string unreachable = "internal error: entered unreachable code";
const std::string none_found = "called `Option::unwrap()` on a `None` value";

// The identity of the stop that the program's own run ends with; none when it completes.
rt::StopId verdict_id(const std::string& text) {
  const auto stop = run_verdict(text).stop;
  return stop ? stop->id : rt::StopId{};
}

// The explanation of `text` against the program's own run of it.
tarvik::Explanation explained(const std::string& text) { return explain_list(text, run_verdict(text)); }

std::string consecutive(int from, int to, bool descending = false) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(descending ? to + from - i : i) + "\n";
  return text;
}

std::string show(rt::StopId id) {
  return tarvik::check_name(static_cast<Check>(id.check)) + " at " + std::to_string(id.at);
}

TEST(ExplainList, FindsNothingInAListWhoseRunCompletes) {
  for (const std::string text : {"1\n2\n3\n6\n", "6\r\n3\n1\r\n2", "+6\r\n003\n1\r\n2\n", "4\n1\n", "1\n3\n4\n7\n"}) {
    const auto e = explained(text);
    EXPECT_EQ(e.explained, rt::StopId{}) << text;
    EXPECT_TRUE(e.findings.empty()) << text;
    EXPECT_EQ(verdict_id(text), rt::StopId{}) << text;
    EXPECT_EQ(check_output("/l.txt", text, run_verdict(text)), "") << text;
  }
}

// One row for each check that a list can reach: the explanation names the run's own stop, by
// its identity, at the line where the run stops. Checks that share a message (the two lookups;
// the reading of a line and the pass sum with any other stop) are told apart by it.
TEST(ExplainList, NamesEachReachableStopByItsIdentityAtItsLine) {
  const struct {
    std::string text;
    rt::StopId id;
    std::uint64_t line;
    std::string says;  // A part of the first finding's text.
  } cases[] = {
      {"1\n\n4\n", stop_id(Check::read_empty, 2), 2, "it is empty, and a blank line holds no value"},
      {"1\n-4\n", stop_id(Check::read_invalid_digit, 2), 2, "column 1 holds a minus sign"},
      {"1\n18446744073709551616\n", stop_id(Check::read_overflow, 2), 2, "pass 18446744073709551615"},
      {"1\n2\n3\n9\n", stop_id(Check::census_step, 3), 4, "a gap: the step from 3 on line 3 up to 9 on line 4 is 6"},
      {"3\n9\n6\n", stop_id(Check::census_ones), 2, "the chain has no step of 1 between 0 and the largest value, 9"},
      {"1\n2\n3\n", stop_id(Check::census_threes), 3, "the chain has no step of 3 between 0 and the largest value, 3"},
      // The first pass to overflow is that of 1, the list's index 0, written on line 75.
      {consecutive(1, 75, true) + "78\n", stop_id(Check::paths_sum, 0), 75,
       "the path count overflows: the number of paths from 1 on line 75 up to the top 81 passes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    EXPECT_EQ(show(verdict_id(c.text)), show(c.id));
    const auto e = explained(c.text);
    EXPECT_EQ(show(e.explained), show(c.id));
    ASSERT_GE(e.findings.size(), 2u);
    EXPECT_EQ(e.findings[0].line, c.line);
    EXPECT_NE(message(e.findings[0]).find(c.says), std::string::npos) << message(e.findings[0]);
    EXPECT_EQ(e.findings[1].line, c.line);
    EXPECT_EQ(e.findings[1].text.rfind("running tarvik stops here: panicked at '", 0), 0u) << e.findings[1].text;
  }
}

// The checks that no list reaches, shown through the check's own seam: each explanation names
// its check and the line of the value it concerns.
TEST(ExplainChainStop, ExplainsTheStopsNoListReaches) {
  const std::uint64_t two32 = std::uint64_t{1} << 32;
  const struct {
    const char* why_no_list;
    std::string text;
    std::vector<std::uint64_t> sorted;
    rt::StopId id;
    std::pair<std::uint64_t, std::uint64_t> counts;
    std::uint64_t line;
    std::string says;
  } cases[] = {
      {"the run sorts the list before the census walks it",
       "2\n1\n",
       {1, 2},
       stop_id(Check::census_order, 1),
       {},
       1,
       "the list is not ascending: 2 on line 1 lies below 1 on line 2"},
      {"a count of one size needs 2^64 steps",
       "1\n2\n",
       {1, 2},
       stop_id(Check::census_count, 1),
       {},
       2,
       "the count of the chain's steps of one size passes 18446744073709551615 at 2 on line 2"},
      {"the three-step count plus one needs 2^64 - 1 steps of 3",
       "3\n6\n",
       {3, 6},
       stop_id(Check::census_last),
       {},
       2,
       "the count of the chain's steps of 3, with the last step to the top, passes"},
      {"a largest value of 2^64 - 3 or more has a gap below it",
       "1\n18446744073709551613\n",
       {1, 18446744073709551613u},
       stop_id(Check::paths_top),
       {},
       2,
       "the largest value, 18446744073709551613"},
      {"values near 2^63 have gaps below them",
       "2\n9223372036854775808\n",
       {2, 9223372036854775808u},
       stop_id(Check::paths_move, 1),
       {},
       2,
       "the path count's move test from 9223372036854775808 on line 2"},
      {"the product needs more than 2^32 lines",
       "1\n2\n5\n",
       {1, 2, 5},
       stop_id(Check::product),
       {two32, two32 + 1},
       3,
       "4294967296 steps of 1 times 4294967297 steps of 3 pass 18446744073709551615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why_no_list);
    const auto findings = tarvik::explain_chain_stop(c.text, c.sorted, c.id, c.counts, Level::warning);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].level, Level::warning);
    EXPECT_EQ(findings[0].line, c.line);
    EXPECT_NE(message(findings[0]).find(c.says), std::string::npos) << message(findings[0]);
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
      {"1\n\xc3\xa9\n", 2, 1, "InvalidDigit", "the byte 0xc3 of a non-ASCII character"},
      {"5\x01\n", 1, 2, "InvalidDigit", "the control byte 0x01"},
      {"5\x7f\n", 1, 2, "InvalidDigit", "the control byte 0x7f"},
      {"5\\\n", 1, 2, "InvalidDigit", "a backslash"},
      {"x99999999999999999999\n", 1, 1, "InvalidDigit", "column 1 holds 'x'"},
      {"99999999999999999999x\n", 1, 20, "Overflow", "at column 20"},
      {"18446744073709551615\n18446744073709551616\n", 2, 20, "Overflow", "pass 18446744073709551615"},
      {"184467440737095516150\n", 1, 21, "Overflow", "at column 21"},
      {"+000000000000000000000018446744073709551616\n", 1, 43, "Overflow", "at column 43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto verdict = run_verdict(c.text);
    ASSERT_TRUE(verdict.stop);
    EXPECT_EQ(verdict.stop->message(), parse + c.kind + " }");
    const auto e = explain_list(c.text, verdict);
    EXPECT_EQ(show(e.explained), show(verdict.stop->id));
    ASSERT_EQ(e.findings.size(), 2u);  // The warning and the run's own stop.
    const Finding& f = e.findings[0];
    EXPECT_EQ(f.level, Level::warning);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.column, c.column);
    const std::string says = message(f);
    EXPECT_EQ(says.rfind("line " + std::to_string(c.line) + " does not read as a value: ", 0), 0u) << says;
    EXPECT_NE(says.find(c.says), std::string::npos) << says;
    EXPECT_TRUE(says.ends_with("[" + c.kind + "]")) << says;
  }
}

// The run stops at the first line that does not read; later ones are listed up to a bound, and
// the chain is not looked at.
TEST(ExplainList, ListsFurtherUnreadableLinesUpToABound) {
  std::string text = "1\n1\n9\n";  // A repeat and a gap, which the chain's checks never reach.
  for (int i = 0; i != 13; ++i) text += i == 0 ? "+\n" : "x\n";
  const auto e = explained(text);
  EXPECT_EQ(show(e.explained), show(stop_id(Check::read_empty, 6)));
  ASSERT_EQ(e.findings.size(), tarvik::listed_unreadable_lines + 2);
  EXPECT_EQ(e.findings[0].line, 4u);
  EXPECT_EQ(e.findings[1].line, 4u);  // The run's own stop.
  for (std::size_t i = 1; i != tarvik::listed_unreadable_lines; ++i) {
    const Finding& f = e.findings[i + 1];
    EXPECT_EQ(f.line, 4 + i);
    EXPECT_EQ(message(f), "line " + std::to_string(4 + i) +
                              " does not read either: column 1 holds 'x', which is not a digit [InvalidDigit]; the run "
                              "stops at line 4 before it");
  }
  const Finding& more = e.findings.back();
  EXPECT_EQ(more.level, Level::note);
  EXPECT_EQ(more.line, 0u);
  EXPECT_EQ(message(more), "3 more lines do not read; the run never reaches them");
}

// When every line reads, the first check of the chain that fails is named at the line where the
// run stops, with the other value's line as a note.
TEST(ExplainList, NamesTheStepOrCountThatStopsTheRun) {
  const std::string long_repeat = consecutive(1, 7) + "5\n" + consecutive(9, 20);  // 5 again on line 8, 8 gone.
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
      // Longer than the sort's smallest lists: the repeat is still met at its later line.
      {long_repeat, unreachable, 8, "5 on line 8 repeats 5 on line 5", 5},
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    const auto verdict = run_verdict(c.text);
    ASSERT_TRUE(verdict.stop);
    EXPECT_EQ(verdict.stop->message(), c.stop);
    const auto e = explain_list(c.text, verdict);
    EXPECT_EQ(show(e.explained), show(verdict.stop->id));
    ASSERT_EQ(e.findings.size(), c.note_line == 0 ? 2u : 3u);
    EXPECT_EQ(e.findings[0].level, Level::warning);
    EXPECT_EQ(e.findings[0].line, c.line);
    EXPECT_EQ(e.findings[0].column, c.line == 0 ? 0u : 1u);
    EXPECT_NE(message(e.findings[0]).find(c.says), std::string::npos) << message(e.findings[0]);
    if (c.note_line != 0) {
      EXPECT_EQ(e.findings[2].level, Level::note);
      EXPECT_EQ(e.findings[2].line, c.note_line);
    }
  }
}

// A path count's overflow names the run of values one apart that is too long to count, by its
// first and last lines, where the value it stops at lies in one; else it says that the count
// multiplies across the stretches between steps of 3, which together pass the bound.
TEST(ExplainList, NamesTheRunTooLongForThePathCount) {
  const std::string too_long = ", within the run of ";
  const std::string multiplies =
      ": it multiplies across the stretches between steps of 3, and the stretches from "
      "there up pass it together; shorter runs of values one apart lower it";
  const struct {
    std::string text;
    std::uint64_t line;
    std::vector<tarvik::Cited> cites;  // The stop's value, then the run's first and last.
    std::string says;
  } cases[] = {
      // The run reaches down to the chain's start: the leading 0's own pass overflows.
      {consecutive(1, 74) + "77\n",
       1,
       {{0, 0}, {1, 1}, {74, 74}},
       "the number of paths from 0, where the chain starts, up to the top 80 passes 18446744073709551615, within "
       "the run of 75 values one apart from the chain's start, 0, through 1 on line 1 to 74 on line 74: a run of "
       "more than 74 passes it on its own; break it with a step of 3"},
      {consecutive(1, 75, true) + "78\n",
       75,
       {{1, 75}, {1, 75}, {75, 1}},
       "from 1 on line 75 up to the top 81 passes 18446744073709551615, within the run of 76 values one apart from "
       "the chain's start, 0, through 1 on line 75 to 75 on line 1:"},
      // A run above a step of 3 overflows at its 75th value from the top, 6, and is named whole.
      {"1\n" + consecutive(4, 80) + "83\n",
       4,
       {{6, 4}, {4, 2}, {80, 78}},
       "from 6 on line 4 up to the top 86 passes 18446744073709551615, within the run of 77 values one apart from 4 "
       "on line 2 to 80 on line 78:"},
      // Two runs of 40, each within what a count holds, pass it as a product.
      {consecutive(1, 40) + consecutive(43, 82) + "85\n",
       4,
       {{4, 4}},
       "the path count overflows: the number of paths from 4 on line 4 up to the top 88 passes "
       "18446744073709551615" +
           multiplies},
      // Just short of a run too long, after a step of 2 from the chain's start.
      {consecutive(2, 75) + "78\n", 1, {{0, 0}}, "from 0, where the chain starts, up to the top 81 passes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    const auto verdict = run_verdict(c.text);
    ASSERT_TRUE(verdict.stop);
    EXPECT_EQ(show(verdict.stop->id).rfind("the path count's sum of a pass", 0), 0u) << show(verdict.stop->id);
    const auto e = explain_list(c.text, verdict);
    ASSERT_FALSE(e.findings.empty());
    const Finding& f = e.findings[0];
    EXPECT_EQ(f.line, c.line);
    ASSERT_EQ(f.cites.size(), c.cites.size());
    for (std::size_t i = 0; i != c.cites.size(); ++i) {
      EXPECT_EQ(f.cites[i].value, c.cites[i].value) << i;
      EXPECT_EQ(f.cites[i].line, c.cites[i].line) << i;
    }
    EXPECT_NE(message(f).find(c.says), std::string::npos) << message(f);
    EXPECT_EQ(message(f).find(c.cites.size() == 1 ? too_long : multiplies), std::string::npos) << message(f);
  }
}

// Checks the findings against the lines they name, read by the reference model: the lines that
// do not read, as the verdict has them, are those that the model fails to read, of the kind and
// at the column found, and the first of them carry the findings; each value that a finding cites
// stands on the line it names, and a value on no line is the chain's start, 0.
void expect_lines_hold_findings(const std::vector<std::string>& lines, const tarvik::Verdict& verdict,
                                const tarvik::Explanation& e) {
  const auto line_at = [&](std::uint64_t number) {
    const std::string& raw = lines.at(static_cast<std::size_t>(number - 1));
    return raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw;
  };
  std::vector<std::uint64_t> unreadable;
  for (std::uint64_t number = 1; number <= lines.size(); ++number)
    if (reference::read_line(line_at(number)).stop) unreadable.push_back(number);
  EXPECT_EQ(verdict.unreadable.count, unreadable.size());
  const auto& listed = verdict.unreadable.first;
  ASSERT_EQ(listed.size(), std::min(unreadable.size(), tarvik::listed_unreadable_lines));
  for (std::size_t i = 0; i != listed.size(); ++i) {
    const tarvik::UnreadableLine& u = listed[i];
    const std::string line = line_at(u.line);
    SCOPED_TRACE("line " + std::to_string(u.line) + ": " + line);
    EXPECT_EQ(u.line, unreadable[i]);
    const auto kind = std::string(tarvik::kind_name(u.failure.kind));
    EXPECT_EQ(reference::read_line(line).stop->message, parse + kind + " }");
    const std::size_t at = u.failure.column;
    if (kind == "InvalidDigit") {
      ASSERT_LE(at, line.size());
      const char c = line[at - 1];
      EXPECT_TRUE((c < '0' || c > '9') && !(at == 1 && c == '+')) << "column " << at;
    } else if (kind == "Overflow") {
      EXPECT_TRUE(reference::read_line(line.substr(0, at)).stop) << "column " << at;
      EXPECT_FALSE(reference::read_line(line.substr(0, at - 1)).stop) << "column " << at;
    } else {
      EXPECT_TRUE(line.empty() || line == "+");
    }
    // The first finding names the line where the run stops; the run's own stop follows it.
    const Finding& f = e.findings.at(i == 0 ? 0 : i + 1);
    EXPECT_EQ(f.line, u.line);
    EXPECT_EQ(f.column, u.failure.column);
  }
  for (const Finding& f : e.findings) {
    SCOPED_TRACE(message(f));
    for (const tarvik::Cited& cited : f.cites) {
      if (cited.line == 0) {
        EXPECT_EQ(cited.value, 0u);
      } else {
        EXPECT_EQ(reference::read_line(line_at(cited.line)).value, cited.value) << "line " << cited.line;
      }
    }
  }
}

// The explanation is checked against the program's run on lists made to reach every check it can
// reach: steps of 0 to 5, zeros, runs long enough to overflow the path count, bad lines among good
// ones, in shuffled order. Both name the same stop by its identity, not only by its message, and
// every line and value that the findings cite is checked against the list.
TEST(ExplainList, NamesTheStopOfTheProgramsOwnRunOnGeneratedLists) {
  std::mt19937_64 random(15);
  const std::vector<std::string> bad = {"", "+", "\r", "x", " 1", "1 ", "-1", "++1", "1\r", "18446744073709551616"};
  std::map<std::uint32_t, int> stops;
  for (int round = 0; round != 4000; ++round) {
    std::vector<std::string> lines;
    const bool long_run = round % 8 == 0;
    const auto count = static_cast<std::size_t>(long_run ? 70 + random() % 10 : random() % 24);
    for (std::uint64_t i = 0, value = 0; i != count; ++i) {
      value += long_run ? (random() % 40 == 0 ? 3 : 1) : random() % 6;
      lines.push_back(random() % 30 == 0 ? bad[static_cast<std::size_t>(random() % bad.size())]
                                         : std::to_string(value));
    }
    if (random() % 2 == 0) std::shuffle(lines.begin(), lines.end(), random);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const auto verdict = run_verdict(text);
    const rt::StopId run = verdict.stop ? verdict.stop->id : rt::StopId{};
    ++stops[run.check];
    SCOPED_TRACE(testing::PrintToString(text));
    const auto e = explain_list(text, verdict);
    EXPECT_EQ(show(e.explained), show(run));
    expect_lines_hold_findings(lines, verdict, e);
  }
  // Every kind of ending that a list can reach was reached.
  for (const Check check : {Check::none, Check::read_empty, Check::read_invalid_digit, Check::read_overflow,
                            Check::census_step, Check::census_ones, Check::census_threes, Check::paths_sum})
    EXPECT_GT(stops[static_cast<std::uint32_t>(check)], 0) << tarvik::check_name(check);
}

// What the build prints: each finding in the compilers' form, the line made visible under it with
// a caret, and the stop the run hits, which the program's own run names.
TEST(CheckOutput, WritesFindingsAsCompilersDo) {
  const std::string text = "1\n2\n3\n2\n";
  const auto verdict = run_verdict(text);
  ASSERT_TRUE(verdict.stop);
  const rt::Location& where = verdict.stop->where;
  const std::string at =
      std::string(where.file) + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
  EXPECT_EQ(at.rfind("src/chain.cpp:", 0), 0u) << at;
  EXPECT_EQ(
      check_output("/a/l.txt", text, verdict),
      "/a/l.txt:4:1: warning: 2 on line 4 repeats 2 on line 2, a step of 0, and the chain's steps must be 1 to 3\n"
      "    4 | 2\n"
      "      | ^\n"
      "/a/l.txt:4:1: note: running tarvik stops here: panicked at '" +
          unreachable + "', " + at +
          ", exit status 101\n"
          "/a/l.txt:2:1: note: 2 is here\n"
          "    2 | 2\n"
          "      | ^\n");
  EXPECT_EQ(check_output("/a/l.txt", text, verdict, true).substr(0, 21), "/a/l.txt:4:1: error: ");
  EXPECT_EQ(check_output("/a/l.txt", "", run_verdict("")).substr(0, 38), "/a/l.txt: warning: the list is empty: ");
}

// Several findings, each under its own line, and a line shown twice where two findings name it.
TEST(CheckOutput, ShowsEachFindingsOwnLine) {
  const std::string text = "1\nx\n2\n\\y\n";
  const std::string out = check_output("f", text, run_verdict(text));
  EXPECT_NE(out.find("f:2:1: warning: line 2 does not read as a value: column 1 holds 'x', which is not a digit "
                     "[InvalidDigit]\n    2 | x\n      | ^\nf:2:1: note: running tarvik stops here: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("f:4:1: warning: line 4 does not read either: column 1 holds a backslash, which is not a digit "
                     "[InvalidDigit]; the run stops at line 2 before it\n    4 | \\\\y\n      | ^\n"),
            std::string::npos)
      << out;
}

TEST(CheckOutput, ShowsTheLineVisiblyAndCutsALongOne) {
  const struct {
    std::string line;
    std::string shown;  // The excerpt: the line and the caret under the failing column.
  } cases[] = {
      {"5\t\\\x01", "    1 | 5\\t\\\\\\x01\n      |  ^\n"},
      {"5\x7f\x1b[31m", "    1 | 5\\x7f\\x1b[31m\n      |  ^\n"},
      {"5\xc3\xa9\xff", "    1 | 5\\xc3\\xa9\\xff\n      |  ^\n"},
      {"+\r", "    1 | +\\r\n      |  ^\n"},
      {"+", "    1 | +\n      |  ^\n"},  // The column past the line's end.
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

// The build escapes the file's name, once, as every diagnostic shows it; the check prints the name
// it is handed as it is, backslashes and UTF-8 alike, in each of its outputs.
TEST(CheckOutput, PrintsTheFileNameAsItIsGiven) {
  for (const std::string name : {"/a/l\\x0ast.txt", "/a/\\x1b[2Jl.txt", "/a/li\xc3\xa9 t\\.txt"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string text = "1\n5\n";
    const std::string out = check_output(name, text, run_verdict(text));
    EXPECT_EQ(out.rfind(name + ":2:1: warning: a gap", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7) << out;  // Three findings, two with a two-line excerpt.
    tarvik::Verdict disagrees = run_verdict("x\n");
    disagrees.stop.reset();
    const std::string gone = check_output(name, "x\n", disagrees);
    EXPECT_EQ(gone.rfind(name + ": warning: internal error", 0), 0u) << gone;
    EXPECT_EQ(tarvik::verdict_output(name, *run_verdict(text).stop, true).rfind(name + ": error: ", 0), 0u);
  }
}

// Where the program's run and the explanation name different stops, the check says so and
// explains nothing, also where the two stops print the same message at the same place. Only the
// reading can disagree: the explanation of a walk's stop takes the stop that the walk ended in.
TEST(CheckOutput, ReportsADisagreementWithTheRunAsItsOwnError) {
  const std::string invalid = "the reading of a line, InvalidDigit";
  const struct {
    std::string read;  // The list whose reading the check explains.
    std::string run;   // The list whose run stands in for the program's.
    std::string run_ends, check_ends;
  } cases[] = {
      {"x\n", "1\n2\n3\n6\n", "completes", "stops at " + invalid + " (at 0)"},
      {"1\nx\n", "x\n", "stops at " + invalid + " (at 0) with '" + parse + "InvalidDigit }'",
       "stops at " + invalid + " (at 2)"},
      {"+\n", "1\n5\n", "stops at the census's step test (at 1) with '" + unreachable + "'",
       "stops at the reading of a line, Empty (at 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read + " run as " + c.run);
    tarvik::Verdict verdict = run_verdict(c.read);
    verdict.stop = run_verdict(c.run).stop;
    EXPECT_EQ(check_output("f", c.read, verdict), "f: warning: internal error of the list check: the run " +
                                                      c.run_ends + ", but the check explains that it " + c.check_ends +
                                                      "; the list is not explained (please report this)\n");
  }
}

// The build's output where the explanation runs out of memory: the run's stop alone, in either
// mode, and nothing for a run that completes.
TEST(BuildOutput, GivesTheVerdictAloneWhenTheExplanationRunsOutOfMemory) {
  const auto fails = [](std::string_view, std::string_view, const tarvik::Verdict&, bool) -> std::string {
    throw std::bad_alloc();
  };
  for (const bool as_errors : {false, true}) {
    const auto verdict = run_verdict("1\n5\n");
    ASSERT_TRUE(verdict.stop);
    EXPECT_EQ(tarvik::build_output("l.txt", "1\n5\n", verdict, as_errors, fails),
              tarvik::verdict_output("l.txt", *verdict.stop, as_errors));
    EXPECT_EQ(tarvik::build_output("l.txt", "1\n5\n", verdict, as_errors),
              check_output("l.txt", "1\n5\n", verdict, as_errors));
    EXPECT_EQ(tarvik::build_output("l.txt", "1\n4\n", run_verdict("1\n4\n"), as_errors, fails), "");
  }
}

// Out of memory for the explanation, the verdict alone is printed, and names the run's stop.
TEST(VerdictOutput, NamesTheRunsStop) {
  const auto stop = run_verdict("1\n5\n").stop;
  ASSERT_TRUE(stop);
  const std::string at =
      std::string(stop->where.file) + ":" + std::to_string(stop->where.line) + ":" + std::to_string(stop->where.column);
  EXPECT_EQ(tarvik::verdict_output("l.txt", *stop, false),
            "l.txt: warning: running tarvik stops: panicked at '" + unreachable + "', " + at +
                ", exit status 101; the check has not the memory to say where in the list or why\n");
}

// The check holds one copy of the values at a time: where a line does not read, it gives back
// the values it read before the program's own run reads them again, so that a bad last line
// leaves its peak where the same list without that line has it. The peak is the smallest
// address-space limit under which the check of 10^6 values, 8 bytes a line, gives its verdict:
// the text and one copy take 16 MB of it, and a second copy would add 8 MB.
TEST(ListCheckProgram, HoldsOneCopyOfTheValuesAtATime) {
#ifdef TARVIK_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime reserves terabytes of address space";
#endif
  if (testing_support::emulated())
    GTEST_SKIP() << "an emulator's own address space, reserved as it starts, dwarfs the list's";
  std::string list = "1\n";
  for (std::uint64_t value = 2; value < 3000000; value += 3) list += std::to_string(value) + "\n";
  const std::string completes = testing_support::temp_file(list);
  const std::string stops = testing_support::temp_file(list + "x\n");
  const std::string name = testing_support::temp_file("l.txt");
  // Whether the check of `file` gives the verdict `says` under an address-space limit of `limit`.
  const auto gives = [&](const std::string& file, rlim_t limit, const std::string& says) {
    const std::string verdict = testing_support::temp_file("");  // None from an earlier run.
    testing_support::Options options;
    options.limits = {{RLIMIT_AS, limit}};
    const auto ended = testing_support::run({TARVIK_LIST_CHECK, "warn", file, name, verdict}, options);
    return ended.exited && ended.code == 0 && testing_support::read_file(verdict).rfind(says, 0) == 0;
  };
  const rlim_t step = 64 << 10;
  rlim_t fails = 0, passes = rlim_t{1} << 30;
  ASSERT_TRUE(gives(completes, passes, "completes\n"));
  while (passes - fails > step) {
    const rlim_t middle = (fails + passes) / 2 / step * step;
    (gives(completes, middle, "completes\n") ? passes : fails) = middle;
  }
  EXPECT_TRUE(gives(stops, passes / 10 * 11, "stops\n"))
      << "a bad last line is not checked within 1.1 times the " << passes / 1024 << " KiB that the list alone takes";
}

// The build's check as a program: it writes its verdict for the package step, and a verdict it
// cannot write ends it with status 2 and the reason, whatever the list, so that no package step
// trusts a verdict that is not there.
TEST(ListCheckProgram, EndsWithStatus2WhenItCannotWriteItsVerdict) {
  const std::string name = testing_support::temp_file("l.txt");
  const std::string missing = testing_support::temp_file("") + ".d/verdict";
  const struct {
    std::string list, verdict_file;
    int status;
    std::string err_starts;
  } cases[] = {
      {"1\n4\n", "/dev/full", 2, "/dev/full: No space left on device\n"},
      {"1\n5\n", "/dev/full", 2, "/dev/full: No space left on device\n"},
      {"1\n4\n", missing, 2, missing + ": No such file or directory\n"},
      {"1\n4\n", testing_support::temp_file(""), 0, ""},
      {"1\n5\n", testing_support::temp_file(""), 0, "l.txt:2:1: warning: a gap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + " into " + c.verdict_file);
    const auto ended =
        testing_support::run({TARVIK_LIST_CHECK, "warn", testing_support::temp_file(c.list), name, c.verdict_file});
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, c.status) << ended.err;
    EXPECT_EQ(ended.err.substr(0, c.err_starts.size()), c.err_starts);
  }
}

}  // namespace
