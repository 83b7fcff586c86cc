#include "list_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "chain.h"
#include "lines.h"
#include "list_check_internal.h"
#include "report.h"
#include "rt/checked.h"

namespace tarvik {
namespace {

using u64 = std::uint64_t;

constexpr u64 largest = std::numeric_limits<u64>::max();

std::string decimal(u64 n) { return std::to_string(n); }

// `byte` as two lower-case hex digits.
std::string hex(unsigned char byte) {
  constexpr std::string_view digits = "0123456789abcdef";
  return {digits[byte >> 4], digits[byte & 0xf]};
}

// The check's action on a line that does not read: the failure, thrown to the walk over the
// lines, which records it and goes on with the next line.
struct Unreadable {
  [[noreturn]] void operator()(ParseFailure failure) const { throw failure; }
};

// Keeps the program's own diagnostic off standard error while the program's code runs: the build
// log shows the check's explanation instead.
class Silenced {
 public:
  Silenced() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 2), close(null);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;
  ~Silenced() {
    if (saved_ >= 0) dup2(saved_, 2), close(saved_);
  }

 private:
  int saved_ = dup(2);
};

// What a byte that is not a digit is, for a reader who may not see it.
std::string describe_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  switch (c) {
    case ' ':
      return "a space, which is not a digit: a line holds no blank";
    case '\t':
      return "a tab, which is not a digit: a line holds no blank";
    case '-':
      return "a minus sign, which is not a digit: the values are unsigned";
    case '+':
      return "a '+', which is not a digit: only one may lead a line";
    case '\r':
      return "a carriage return, which is not a digit: only one may end a line, just before its line feed";
    case '\\':
      return "a backslash, which is not a digit";
    default:
      break;
  }
  if (byte >= 0x80) return "the byte 0x" + hex(byte) + " of a non-ASCII character, which is not a digit";
  if (byte < 0x20 || byte == 0x7f) return "the control byte 0x" + hex(byte) + ", which is not a digit";
  return std::string("'") + c + "', which is not a digit";
}

// Why the line `raw` (as written, without its line feed) does not read, as `failure` says, in
// the reader's words; `ends_text` says its line feed is the text's last byte.
std::string why_unreadable(std::string_view raw, std::string_view line, ParseFailure failure, bool ends_text) {
  const std::string column = decimal(failure.column);
  switch (failure.kind) {
    case ParseKind::empty:
      if (!line.empty()) return "it holds only a '+', and a sign needs digits after it";
      if (!raw.empty()) return "it holds only a carriage return, and is empty without it";
      if (ends_text) return "it is empty: the text ends with a blank line";
      return "it is empty, and a blank line holds no value";
    case ParseKind::invalid_digit:
      return "column " + column + " holds " + describe_byte(line[failure.column - 1]);
    case ParseKind::overflow:
      return "its digits pass " + decimal(largest) + ", the largest value, at column " + column;
  }
  return {};  // Not reached: every kind is described above.
}

Finding finding(Level level, rt::StopId explains, u64 line, u64 column, std::string text) {
  return {level, explains, line, column, std::move(text), true};
}

// The lines of the values that a chain's explanation names, found in one walk over the text.
// A value written more than once is met in text order: its copy `occurrence` (from 0) is the one
// the sorted list holds at that copy's place.
struct Wanted {
  u64 value;
  u64 occurrence;
  u64 line = 0;  // Found; stays 0 for a value not in the list, the chain's start.
};

void find_lines(std::string_view text, std::vector<Wanted>& wanted) {
  std::vector<u64> seen(wanted.size(), 0);
  u64 number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const CutLine cut = cut_line(text, start);
    ++number;
    const u64 value = read_value(cut.line, Unreadable{});
    for (std::size_t i = 0; i != wanted.size(); ++i)
      if (wanted[i].value == value && seen[i]++ == wanted[i].occurrence) wanted[i].line = number;
    start = cut.next;
  }
}

// The copy of the sorted list's element `index` among the equal values before it.
u64 occurrence(std::span<const u64> sorted, std::size_t index) {
  const auto first =
      std::lower_bound(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted[index]);
  return index - static_cast<u64>(first - sorted.begin());
}

// Where a value stands in the chain, for a message: the chain's start has no line.
std::string value_at(u64 value, u64 line) {
  return line == 0 ? decimal(value) + ", where the chain starts," : decimal(value) + " on line " + decimal(line);
}

}  // namespace

std::string check_name(Check check) {
  switch (check) {
    case Check::none:
      return "none";
    case Check::read_empty:
      return "the reading of a line, Empty";
    case Check::read_invalid_digit:
      return "the reading of a line, InvalidDigit";
    case Check::read_overflow:
      return "the reading of a line, Overflow";
    case Check::census_order:
      return "the census's subtraction";
    case Check::census_step:
      return "the census's step test";
    case Check::census_count:
      return "the census's step count";
    case Check::census_ones:
      return "the census's key-1 lookup";
    case Check::census_threes:
      return "the census's key-3 lookup";
    case Check::census_last:
      return "the census's last three-step";
    case Check::paths_top:
      return "the path count's top value";
    case Check::paths_move:
      return "the path count's move test";
    case Check::paths_sum:
      return "the path count's sum of a pass";
    case Check::product:
      return "the product of the counts";
  }
  return "an unknown check";
}

std::vector<Finding> explain_chain_stop(std::string_view text, std::span<const u64> sorted, rt::StopId id,
                                        std::pair<u64, u64> counts, Level level) {
  const auto check = static_cast<Check>(id.check);
  const std::size_t n = sorted.size();
  // The element the stop names, and the one below it, or the chain's start.
  const std::size_t at = id.at < n ? static_cast<std::size_t>(id.at) : n;
  const bool has_element = at < n;
  const u64 value = has_element ? sorted[at] : 0;
  const u64 below = has_element && at != 0 ? sorted[at - 1] : 0;
  const u64 top_value = n == 0 ? 0 : sorted[n - 1];
  std::vector<Wanted> wanted;
  if (has_element) wanted.push_back({value, occurrence(sorted, at)});
  if (has_element && at != 0) wanted.push_back({below, occurrence(sorted, at - 1)});
  if (n != 0) wanted.push_back({top_value, occurrence(sorted, n - 1)});
  if (n != 0) wanted.push_back({sorted[0], 0});
  find_lines(text, wanted);
  const auto line_of = [&](std::size_t i) { return i < wanted.size() ? wanted[i].line : 0; };
  const u64 value_line = has_element ? line_of(0) : 0;
  const u64 below_line = has_element && at != 0 ? line_of(1) : 0;
  const u64 top_line = n == 0 ? 0 : line_of(wanted.size() - 2);
  const u64 smallest_line = n == 0 ? 0 : line_of(wanted.size() - 1);
  const std::string here = decimal(value) + " on line " + decimal(value_line);
  const std::string between = " between 0 and the largest value, " + decimal(top_value);

  std::vector<Finding> findings;
  const auto stops = [&](u64 line, std::string why) {
    findings.insert(findings.begin(), finding(level, id, line, line == 0 ? 0 : 1, std::move(why)));
    return findings;
  };
  switch (check) {
    case Check::census_order:
      return stops(value_line, "the list is not ascending: " + here + " lies below " + value_at(below, below_line) +
                                   ", which the census meets before it");
    case Check::census_step:
      if (below_line != 0) findings.push_back(finding(Level::note, id, below_line, 1, decimal(below) + " is here"));
      if (value > below)
        return stops(value_line, "a gap: the step from " + value_at(below, below_line) + " up to " + here + " is " +
                                     decimal(value - below) + ", and the chain's steps must be 1 to 3");
      if (at == 0)
        return stops(value_line, here +
                                     " is a step of 0 from the chain's start, and the chain's steps must be 1 to 3: "
                                     "no value may be 0");
      return stops(value_line, here + " repeats " + value_at(below, below_line) +
                                   ", a step of 0, and the chain's steps must be 1 to 3");
    case Check::census_count:
      return stops(value_line, "the count of the chain's steps of one size passes " + decimal(largest) + " at " + here);
    case Check::census_ones:
      if (n == 0) return stops(0, "the list is empty: the chain from 0 to its top 3 has no step of 1");
      return stops(top_line, "the chain has no step of 1" + between + ": it needs one");
    case Check::census_threes:
      return stops(top_line, "the chain has no step of 3" + between + ": it needs one, and the last step, from " +
                                 decimal(top_value) + " to the top " + decimal(top_value + 3) + ", is not counted");
    case Check::census_last:
      return stops(top_line,
                   "the count of the chain's steps of 3, with the last step to the top, passes " + decimal(largest));
    case Check::paths_top:
      return stops(top_line, "the largest value, " + decimal(top_value) +
                                 ", leaves no room for the top, 3 above it: " + "it passes " + decimal(largest));
    case Check::paths_move:
      return stops(has_element ? value_line : smallest_line,
                   "the path count's move test from " + (has_element ? here : value_at(0, 0)) +
                       " to a value on the other side of 2^63 overflows, as a difference of signed values");
    case Check::paths_sum:
      // The leading 0 has no line: name the smallest value's, the nearest the count starts from.
      return stops(has_element ? value_line : smallest_line,
                   "the path count overflows: the number of paths from " + (has_element ? here : value_at(0, 0)) +
                       " up to the top " + decimal(top_value + 3) + " passes " + decimal(largest));
    case Check::product:
      return stops(top_line, "the product of the counts overflows: " + decimal(counts.first) + " steps of 1 times " +
                                 decimal(counts.second) + " steps of 3 pass " + decimal(largest));
    case Check::none:
    case Check::read_empty:
    case Check::read_invalid_digit:
    case Check::read_overflow:
      break;
  }
  return {};  // A stop of the reading, or none: not the chain's.
}

Explanation explain_list(std::string_view text, const std::optional<rt::Stop>& verdict, Level level) {
  Explanation e;
  std::vector<u64> values;
  // Reserved once, so that a long list takes its 8 bytes a value and no copy in growing.
  values.reserve(values_to_reserve(text));
  u64 unreadable = 0;
  u64 first_line = 0;
  u64 number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const CutLine cut = cut_line(text, start);
    ++number;
    try {
      const u64 value = read_value(cut.line, Unreadable{});
      if (unreadable == 0) values.push_back(value);
    } catch (const ParseFailure& failure) {
      const std::size_t raw_end = std::min(text.find('\n', start), text.size());
      const std::string_view raw = text.substr(start, raw_end - start);
      const std::string why = why_unreadable(raw, cut.line, failure, raw_end + 1 == text.size()) + " [" +
                              std::string(kind_name(failure.kind)) + "]";
      const auto line = [&](std::string_view says) { return "line " + decimal(number) + std::string(says) + why; };
      if (unreadable++ == 0) {
        first_line = number;
        e.explained = stop_id(check_of(failure.kind), start);
        e.findings.push_back(finding(level, e.explained, number, failure.column, line(" does not read as a value: ")));
        values = {};  // The chain is never walked now: give its memory back.
      } else if (unreadable <= listed_unreadable_lines) {
        e.findings.push_back(
            finding(level, e.explained, number, failure.column,
                    line(" does not read either: ") + "; the run stops at line " + decimal(first_line) + " before it"));
      }
    }
    start = cut.next;
  }
  if (unreadable > listed_unreadable_lines)
    e.findings.push_back(
        finding(Level::note, e.explained, 0, 0,
                decimal(unreadable - listed_unreadable_lines) + " more lines do not read; the run never reaches them"));
  if (unreadable == 0) {
    // The program's own walks over the values, which sorts them as the run does: the stop they
    // end in is the one to explain, at the place they name.
    std::pair<u64, u64> counts{};
    {
      const Silenced silenced;
      try {
        static_cast<void>(report_of(values));
      } catch (const rt::Stop& stop) {
        e.explained = stop.id;
        if (static_cast<Check>(stop.id.check) == Check::product) counts = solve_part1(values);
      }
    }
    if (e.explained != rt::StopId{}) e.findings = explain_chain_stop(text, values, e.explained, counts, level);
  }
  // The run's own stop, beside the finding that explains it, when the two agree.
  if (verdict && verdict->id == e.explained && !e.findings.empty()) {
    const Finding& first = e.findings.front();
    Finding note = finding(Level::note, e.explained, first.line, first.column,
                           "running tarvik stops here: " + panicked_at(*verdict) + ", exit status 101");
    note.quoted = false;
    e.findings.insert(e.findings.begin() + 1, std::move(note));
  }
  return e;
}

std::optional<rt::Stop> run_verdict(std::string_view text) {
  // The run ends at once where a vector cannot hold the list, with an abort that would end the
  // check too; like any memory that the check cannot have, that leaves the list unchecked.
  if (!vector_holds(values_to_reserve(text))) throw std::bad_alloc();
  const Silenced silenced;
  try {
    static_cast<void>(make_report(text));
  } catch (const rt::Stop& stop) {
    return stop;
  }
  return std::nullopt;
}

namespace {

// Where a finding points, as compilers write it.
std::string position(std::string_view file, const Finding& f) {
  std::string at(file);
  if (f.line != 0) at.append(":").append(decimal(f.line));
  if (f.line != 0 && f.column != 0) at.append(":").append(decimal(f.column));
  return at.append(": ");
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::note:
      return "note";
    case Level::warning:
      return "warning";
    case Level::error:
      return "error";
  }
  return "note";  // Not reached: every level is named above.
}

// The longest part of a line shown under a finding, in bytes.
constexpr std::size_t shown_bytes = 64;

// The width of the margin that holds a shown line's number, as compilers show a line: "    3 | ".
constexpr std::size_t number_width = 5;

// The line `raw` under its finding, made visible: control bytes, bytes above 0x7e and backslashes
// escaped, a long line cut around the column, and a caret under the column.
std::string excerpt(std::string_view raw, const Finding& f) {
  const std::size_t at = f.column == 0 ? 0 : static_cast<std::size_t>(f.column - 1);
  std::size_t from = 0;
  if (raw.size() > shown_bytes)
    from = std::min(at > shown_bytes / 2 ? at - shown_bytes / 2 : 0, raw.size() - shown_bytes);
  const std::size_t to = std::min(raw.size(), from + shown_bytes);
  std::string shown = from == 0 ? "" : "...";
  std::size_t caret = shown.size();
  for (std::size_t i = from; i != to; ++i) {
    if (i == at) caret = shown.size();
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (raw[i] == '\\') {
      shown += "\\\\";
    } else if (raw[i] == '\r') {
      shown += "\\r";
    } else if (raw[i] == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte > 0x7e) {
      shown.append("\\x").append(hex(byte));
    } else {
      shown += raw[i];
    }
  }
  if (at >= to) caret = shown.size();
  if (to != raw.size()) shown += "...";
  // The line's number right-aligned in a field of `number_width`, or led by one space when longer.
  const std::string digits = decimal(f.line);
  std::string margin(digits.size() < number_width ? number_width - digits.size() : 1, ' ');
  margin.append(digits).append(" ");
  const std::string blank(margin.size(), ' ');
  return margin + "| " + shown + "\n" + blank + "| " + std::string(caret, ' ') + "^\n";
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a file's name and a list's text cannot be mistaken.
std::string render(std::string_view file, std::string_view text, const std::vector<Finding>& findings) {
  // The lines to show, ascending, and what each holds, found in one walk that stops at the last.
  std::vector<u64> numbers;
  for (const Finding& f : findings)
    if (f.quoted && f.line != 0) numbers.push_back(f.line);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string_view> raws(numbers.size());
  u64 number = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i != numbers.size() && start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (number == numbers[i]) raws[i++] = text.substr(start, end - start);
    start = end + 1;
  }
  std::string out;
  for (const Finding& f : findings) {
    out += position(file, f) + std::string(level_name(f.level)) + ": " + f.text + "\n";
    if (!f.quoted || f.line == 0) continue;
    const auto shown = std::lower_bound(numbers.begin(), numbers.end(), f.line) - numbers.begin();
    out += excerpt(raws[static_cast<std::size_t>(shown)], f);
  }
  return out;
}

std::string panicked_at(const rt::Stop& stop) {
  const rt::Location& where = stop.where;
  return "panicked at '" + std::string(stop.message()) + "', " + where.file + ":" + decimal(where.line) + ":" +
         decimal(where.column);
}

std::string verdict_output(std::string_view file, const rt::Stop& stop, bool as_errors) {
  return std::string(file) + ": " + (as_errors ? "error" : "warning") + ": running tarvik stops: " + panicked_at(stop) +
         ", exit status 101; the check has not the memory to say where in the list or why\n";
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a file's name and a list's text cannot be mistaken.
std::string check_output(std::string_view file, std::string_view text, const std::optional<rt::Stop>& verdict,
                         bool as_errors) {
  const Explanation e = explain_list(text, verdict, as_errors ? Level::error : Level::warning);
  const rt::StopId run = verdict ? verdict->id : rt::StopId{};
  if (e.explained != run) {
    const auto ends = [](const rt::StopId& id, std::string_view message) {
      if (id == rt::StopId{}) return std::string("completes");
      std::string says = "stops at " + check_name(static_cast<Check>(id.check)) + " (at " + decimal(id.at) + ")";
      if (!message.empty()) says += " with '" + std::string(message) + "'";
      return says;
    };
    return std::string(file) + ": " + (as_errors ? "error" : "warning") +
           ": internal error of the list check: the run " +
           ends(run, verdict ? verdict->message() : std::string_view{}) + ", but the check explains that it " +
           ends(e.explained, {}) + "; the list is not explained (please report this)\n";
  }
  return render(file, text, e.findings);
}

}  // namespace tarvik
