#include "list_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>

#include "report.h"
#include "rt/checked.h"

namespace tarvik {
namespace {

using u64 = std::uint64_t;

constexpr u64 largest = std::numeric_limits<u64>::max();

// The messages the run stops with, as the program writes them.
constexpr std::string_view parse_message = "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ";
constexpr std::string_view unreachable = "internal error: entered unreachable code";
constexpr std::string_view none_found = "called `Option::unwrap()` on a `None` value";

std::string decimal(u64 n) { return std::to_string(n); }

// `byte` as two lower-case hex digits.
std::string hex(unsigned char byte) {
  constexpr std::string_view digits = "0123456789abcdef";
  return {digits[byte >> 4], digits[byte & 0xf]};
}

// Calls `f(number, raw, ends_text)` for each line of `text` as the program cuts it: at every line
// feed, and a last piece only if it is not empty. `raw` still holds the carriage return that the
// reader drops; `ends_text` says the line's line feed is the text's last byte.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  u64 number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    f(++number, text.substr(start, end - start), end + 1 == text.size());
    start = end + 1;
  }
}

// The line numbered `number`, as written, or empty when the text has no such line.
std::string_view raw_line(std::string_view text, u64 number) {
  std::string_view found;
  for_each_line(text, [&](u64 at, std::string_view raw, bool) {
    if (at == number) found = raw;
  });
  return found;
}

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
    default:
      break;
  }
  if (byte >= 0x80) return "a byte of a non-ASCII character, which is not a digit";
  if (byte < 0x20 || byte == 0x7f) {
    return "the control byte 0x" + hex(byte) + ", which is not a digit";
  }
  return std::string("'") + c + "', which is not a digit";
}

// A line that does not read: the parse error's kind, its column and why, in the reader's words.
struct Unreadable {
  std::string_view kind;
  u64 column;
  std::string why;
};

// Reads the line `raw`, without its line feed, in the reader's own order: one trailing carriage
// return dropped; an empty line, or one that holds a lone '+', is Empty; then the bytes from the
// left, where the first that is not a digit is InvalidDigit unless the digits before it already
// overflowed.
std::optional<Unreadable> read_line(std::string_view raw, bool ends_text, u64& value) {
  const std::string_view line = raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw;
  const std::size_t plus = line.starts_with('+') ? 1 : 0;
  if (line.size() == plus) {
    if (plus != 0) return Unreadable{"Empty", 2, "it holds only a '+', and a sign needs digits after it"};
    if (!raw.empty()) return Unreadable{"Empty", 1, "it holds only a carriage return, and is empty without it"};
    if (ends_text) return Unreadable{"Empty", 1, "it is empty: the text ends with a blank line"};
    return Unreadable{"Empty", 1, "it is empty, and a blank line holds no value"};
  }
  value = 0;
  for (std::size_t at = plus; at != line.size(); ++at) {
    const char c = line[at];
    const u64 column = at + 1;
    if (c < '0' || c > '9')
      return Unreadable{"InvalidDigit", column, "column " + decimal(column) + " holds " + describe_byte(c)};
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, static_cast<u64>(c - '0'), &value))
      return Unreadable{"Overflow", column,
                        "its digits pass " + decimal(largest) + ", the largest value, at column " + decimal(column)};
  }
  return std::nullopt;
}

Finding warning(u64 line, u64 column, std::string text) { return {false, line, column, std::move(text)}; }
Finding note(u64 line, u64 column, std::string text) { return {true, line, column, std::move(text)}; }

// Where a value stands in the chain, for a message: the chain's start has no line.
std::string value_at(u64 value, u64 line) {
  return line == 0 ? decimal(value) + ", where the chain starts," : decimal(value) + " on line " + decimal(line);
}

// The path count from the top down, over distinct ascending values: the index of the value whose
// count passes the largest count, `sorted.size()` for the leading 0, or none.
std::optional<std::size_t> path_count_overflow(const std::vector<Entry>& sorted) {
  const u64 top = (sorted.empty() ? 0 : sorted.back().value) + 3;
  struct Above {
    u64 value;
    u64 paths;
  };
  // The three nearest values above, nearest first; a filler at the top value adds no path.
  std::array<Above, 3> above{{{top, 1}, {top, 0}, {top, 0}}};
  for (std::size_t i = sorted.size() + 1; i-- != 0;) {
    const u64 value = i == 0 ? 0 : sorted[i - 1].value;
    u64 paths = 0;
    for (const Above& a : above)
      if (a.value - value <= 3 && __builtin_add_overflow(paths, a.paths, &paths)) return i == 0 ? sorted.size() : i - 1;
    above = {{{value, paths}, above[0], above[1]}};
  }
  return std::nullopt;
}

// The index from which the counts of the chain's steps, with the last step to the top counted,
// make a product that passes the largest value, or none.
std::optional<std::size_t> product_overflow(const std::vector<Entry>& sorted, StepCounts counts) {
  u64 previous = 0;
  for (std::size_t i = 0; i != sorted.size(); ++i) {
    const u64 step = sorted[i].value - previous;
    counts.ones += step == 1 ? 1 : 0;
    counts.threes += step == 3 ? 1 : 0;
    previous = sorted[i].value;
    u64 product;
    if (__builtin_mul_overflow(counts.ones, counts.threes + 1, &product)) return i;
  }
  return std::nullopt;
}

}  // namespace

Explanation explain_chain(std::vector<Entry> entries, StepCounts carried) {
  // The census walks the values ascending; a value written twice is met at its later line.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.value < b.value || (a.value == b.value && a.line < b.line);
  });
  Explanation e;
  const auto stops = [&](std::string_view message, Finding first) {
    e.stop = message;
    e.findings.insert(e.findings.begin(), std::move(first));
    return e;
  };
  StepCounts counts = carried;
  Entry previous{0, 0};
  for (const Entry& entry : entries) {
    const u64 step = entry.value - previous.value;
    if (step == 0 || step > 3) {
      const std::string here = decimal(entry.value) + " on line " + decimal(entry.line);
      std::string why;
      if (step > 3) {
        why = "a gap: the step from " + value_at(previous.value, previous.line) + " up to " + here + " is " +
              decimal(step) + ", and the chain's steps must be 1 to 3";
      } else if (previous.line == 0) {
        why = here + " is a step of 0 from the chain's start, and the chain's steps must be 1 to 3: no value may be 0";
      } else {
        why = here + " repeats " + value_at(previous.value, previous.line) +
              ", a step of 0, and the chain's steps must be 1 to 3";
      }
      if (previous.line != 0) e.findings.push_back(note(previous.line, 1, decimal(previous.value) + " is here"));
      return stops(unreachable, warning(entry.line, 1, why));
    }
    counts.ones += step == 1 ? 1 : 0;
    counts.threes += step == 3 ? 1 : 0;
    previous = entry;
  }
  if (entries.empty())
    return stops(none_found, warning(0, 0, "the list is empty: the chain from 0 to its top 3 has no step of 1"));
  const Entry& top_entry = entries.back();
  const std::string below = " between 0 and the largest value, " + decimal(top_entry.value);
  if (counts.ones == 0)
    return stops(none_found, warning(top_entry.line, 1, "the chain has no step of 1" + below + ": it needs one"));
  if (counts.threes == 0)
    return stops(none_found, warning(top_entry.line, 1,
                                     "the chain has no step of 3" + below + ": it needs one, and the last step, from " +
                                         decimal(top_entry.value) + " to the top " + decimal(top_entry.value + 3) +
                                         ", is not counted"));

  if (const auto at = path_count_overflow(entries)) {
    const bool start = *at == entries.size();
    const Entry& from = start ? Entry{0, 0} : entries[*at];
    // The leading 0 has no line: name the smallest value's, the nearest the count starts from.
    const u64 line = start ? entries.front().line : from.line;
    return stops(rt::add_overflow,
                 warning(line, 1,
                         "the path count overflows: the number of paths from " + value_at(from.value, from.line) +
                             " up to the top " + decimal(top_entry.value + 3) + " passes " + decimal(largest)));
  }
  if (const auto at = product_overflow(entries, carried)) {
    return stops(rt::mul_overflow,
                 warning(entries[*at].line, 1,
                         "the product of the counts overflows: " + decimal(counts.ones) + " steps of 1 times " +
                             decimal(counts.threes + 1) + " steps of 3 pass " + decimal(largest) +
                             ", as the counts do from " + decimal(entries[*at].value) + " on"));
  }
  return e;
}

Explanation explain_list(std::string_view text) {
  Explanation e;
  std::vector<Entry> entries;
  // Reserved once, so that a long list takes its 16 bytes a value and no copy in growing.
  entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  u64 unreadable = 0;
  u64 first_line = 0;
  for_each_line(text, [&](u64 number, std::string_view raw, bool ends_text) {
    u64 value = 0;
    const auto bad = read_line(raw, ends_text, value);
    if (!bad) {
      if (unreadable == 0) entries.push_back({value, number});
      return;
    }
    if (unreadable++ == 0) {
      first_line = number;
      e.stop = std::string(parse_message) + std::string(bad->kind) + " }";
      e.findings.push_back(warning(
          number, bad->column,
          "line " + decimal(number) + " does not read as a value: " + bad->why + " [" + std::string(bad->kind) + "]"));
      entries = {};  // The chain is never walked now: give its memory back.
    } else if (unreadable <= listed_unreadable_lines) {
      e.findings.push_back(warning(number, bad->column,
                                   "line " + decimal(number) + " does not read either: " + bad->why + " [" +
                                       std::string(bad->kind) + "]; the run stops at line " + decimal(first_line) +
                                       " before it"));
    }
  });
  if (unreadable > listed_unreadable_lines)
    e.findings.push_back(note(
        0, 0, decimal(unreadable - listed_unreadable_lines) + " more lines do not read; the run never reaches them"));
  if (unreadable != 0) return e;
  return explain_chain(std::move(entries));
}

std::optional<rt::Stop> run_verdict(std::string_view text) {
  // The stop writes the program's own diagnostic on standard error; the build log shows the
  // check's explanation instead.
  struct Silenced {
    int saved = dup(2);
    Silenced() {
      const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) dup2(null, 2), close(null);
    }
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;
    ~Silenced() {
      if (saved >= 0) dup2(saved, 2), close(saved);
    }
  } silenced;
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
std::string check_output(std::string_view file, std::string_view text, const std::optional<rt::Stop>& verdict,
                         bool as_errors) {
  const Explanation e = explain_list(text);
  const std::string_view verdict_message = verdict ? verdict->message() : std::string_view{};
  if (e.stop != verdict_message) {
    const auto ends = [](std::string_view message) {
      return message.empty() ? std::string("completes") : "stops with '" + std::string(message) + "'";
    };
    return std::string(file) + ": " + (as_errors ? "error" : "warning") +
           ": internal error of the list check: the run " + ends(verdict_message) + ", but the check expects it " +
           ends(e.stop) + "; the list is not explained (please report this)\n";
  }
  std::string out;
  for (std::size_t i = 0; i != e.findings.size(); ++i) {
    const Finding& f = e.findings[i];
    out += position(file, f) + (f.note ? "note" : as_errors ? "error" : "warning") + ": " + f.text + "\n";
    if (f.line != 0) out += excerpt(raw_line(text, f.line), f);
    if (i == 0) {
      const rt::Location& where = verdict->where;
      out += position(file, f) + "note: running tarvik stops here: panicked at '" + std::string(verdict->message()) +
             "', " + where.file + ":" + decimal(where.line) + ":" + decimal(where.column) + ", exit status 101\n";
    }
  }
  return out;
}

}  // namespace tarvik
