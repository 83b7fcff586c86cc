#include "list_check.h"

#include <algorithm>
#include <limits>
#include <new>

#include "chain.h"
#include "lines_internal.h"
#include "list_check_internal.h"
#include "report.h"
#include "rt/alloc_failure.h"
#include "rt/checked.h"
#include "silenced.h"

namespace tarvik {
namespace {

using u64 = std::uint64_t;

// The largest foltage, 2^64 - 1, which the messages name as the bound that a value or a count passes.
constexpr u64 u64_max = std::numeric_limits<u64>::max();

std::string decimal(u64 n) { return std::to_string(n); }

// `byte` as two lower-case hex digits.
std::string hex(unsigned char byte) {
  constexpr std::string_view digits = "0123456789abcdef";
  return {digits[byte >> 4], digits[byte & 0xf]};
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
    case '\\':
      return "a backslash, which is not a digit";
    default:
      break;
  }
  if (byte >= 0x80) return "the byte 0x" + hex(byte) + " of a non-ASCII character, which is not a digit";
  if (byte < 0x20 || byte == 0x7f) return "the control byte 0x" + hex(byte) + ", which is not a digit";
  return std::string("'") + c + "', which is not a digit";
}

// Why `unread`, a line of `text`, does not read, in the reader's words, and the kind's name.
std::string why_unreadable(std::string_view text, const UnreadableLine& unread) {
  const CutLine cut = cut_line(text, unread.offset);
  const std::string_view line = cut.line;
  const ParseFailure failure = unread.failure;
  const std::string column = decimal(failure.column);
  const std::string kind = " [" + std::string(kind_name(failure.kind)) + "]";
  switch (failure.kind) {
    case ParseKind::empty:
      if (!line.empty()) return "it holds only a '+', and a sign needs digits after it" + kind;
      if (cut.end != unread.offset) return "it holds only a carriage return, and is empty without it" + kind;
      if (cut.end + 1 == text.size()) return "it is empty: the text ends with a blank line" + kind;
      return "it is empty, and a blank line holds no value" + kind;
    case ParseKind::invalid_digit:
      return "column " + column + " holds " + describe_byte(line[failure.column - 1]) + kind;
    case ParseKind::overflow:
      return "its digits pass " + decimal(u64_max) + ", the largest value, at column " + column + kind;
  }
  return {};  // Not reached: every kind is described above.
}

// A value that a chain's explanation names, and the line that holds it. A value written more
// than once is met in text order: its copy `occurrence` (from 0) is the one the sorted list holds
// at that copy's place.
struct Wanted {
  u64 value = 0;
  u64 occurrence = 0;
  u64 line = 0;  // Found; stays 0 for a value not in the list, or not wanted.
};

// The element `index` of the sorted list, to be found in the text.
Wanted element(std::span<const u64> sorted, std::size_t index) {
  const auto first =
      std::lower_bound(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted[index]);
  return {sorted[index], index - static_cast<u64>(first - sorted.begin())};
}

// The lines of `wanted`, found in one walk over the text, whose every line reads.
void find_lines(std::string_view text, std::span<Wanted* const> wanted) {
  std::vector<u64> seen(wanted.size(), 0);
  u64 number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const CutLine cut = cut_line(text, start);
    ++number;
    const u64 value = read_value(cut.line, [](ParseFailure) { return u64{0}; });
    for (std::size_t i = 0; i != wanted.size(); ++i)
      if (wanted[i]->value == value && seen[i]++ == wanted[i]->occurrence) wanted[i]->line = number;
    start = cut.next;
  }
}

// The most values one apart that a run may have before its path count passes 2^64 - 1 on its
// own. Along a run each value's count is the sum of those of the three values above it; below a step of
// 3, or the top, they start 1, 1, 2, 4, 7, 13, ... (times the count above the step), and the 75th
// passes. Any other neighbours above a run only make its counts larger.
constexpr u64 longest_run() {
  u64 farthest = 1, middle = 0, nearest = 0;  // The counts 3, 2 and 1 above the next value.
  for (u64 length = 0;; ++length) {
    u64 count = 0;
    if (__builtin_add_overflow(farthest, middle, &count) || __builtin_add_overflow(count, nearest, &count))
      return length;
    farthest = middle, middle = nearest, nearest = count;
  }
}
constexpr u64 longest_fitting_run = longest_run();
static_assert(longest_fitting_run == 74);

// A value of the list as a finding cites it.
Cited cited(const Wanted& w) { return {w.value, w.line}; }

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
  const std::size_t at = id.at < n ? static_cast<std::size_t>(id.at) : n;
  const bool has_element = at < n;
  // The element the stop names and the one below it, where the list has them, and its largest
  // and smallest values, each with its line.
  Wanted stopped, previous, largest, smallest;
  std::vector<Wanted*> wanted;
  if (has_element) wanted.push_back(&(stopped = element(sorted, at)));
  if (has_element && at != 0) wanted.push_back(&(previous = element(sorted, at - 1)));
  if (n != 0) wanted.insert(wanted.end(), {&(largest = element(sorted, n - 1)), &(smallest = element(sorted, 0))});
  // For the path count's overflow, the run of values one apart that holds the value it stops at,
  // counting the chain's start, 0, when the run reaches down to it: the values of the chain from
  // index `low` to `high`, where index 0 is the chain's start and index i the list's element i - 1.
  const auto chain = [&](std::size_t i) { return i == 0 ? u64{0} : sorted[i - 1]; };
  std::size_t low = has_element ? at + 1 : 0, high = low;
  Wanted run_first, run_last;
  bool too_long = false;
  if (check == Check::paths_sum) {
    while (low != 0 && chain(low - 1) + 1 == chain(low)) --low;
    while (high != n && chain(high) + 1 == chain(high + 1)) ++high;
    too_long = high - low >= longest_fitting_run;
    if (too_long) {
      // Its first value on a line: the chain's start has none.
      wanted.push_back(&(run_first = element(sorted, (low == 0 ? 1 : low) - 1)));
      wanted.push_back(&(run_last = element(sorted, high - 1)));
    }
  }
  find_lines(text, wanted);
  const std::string between = " between 0 and the largest value, {0v}";
  const std::string top = decimal(largest.value + 3);

  std::vector<Finding> findings;
  const auto stops = [&](u64 line, std::string why, std::vector<Cited> cites = {}) {
    findings.insert(findings.begin(), Finding{level, line, line == 0 ? 0u : 1u, std::move(why), std::move(cites)});
    return findings;
  };
  switch (check) {
    case Check::census_order:
      return stops(stopped.line, "the list is not ascending: {0} lies below {1}, which the census meets before it",
                   {cited(stopped), cited(previous)});
    case Check::census_step:
      if (previous.line != 0)
        findings.push_back(Finding{Level::note, previous.line, 1, "{0v} is here", {cited(previous)}});
      if (stopped.value > previous.value)
        return stops(stopped.line,
                     "a gap: the step from {0} up to {1} is " + decimal(stopped.value - previous.value) +
                         ", and the chain's steps must be 1 to 3",
                     {cited(previous), cited(stopped)});
      if (at == 0)
        return stops(
            stopped.line,
            "{0} is a step of 0 from the chain's start, and the chain's steps must be 1 to 3: no value may be 0",
            {cited(stopped)});
      return stops(stopped.line, "{0} repeats {1}, a step of 0, and the chain's steps must be 1 to 3",
                   {cited(stopped), cited(previous)});
    case Check::census_count:
      return stops(stopped.line, "the count of the chain's steps of one size passes " + decimal(u64_max) + " at {0}",
                   {cited(stopped)});
    case Check::census_ones:
      if (n == 0) return stops(0, "the list is empty: the chain from 0 to its top 3 has no step of 1");
      return stops(largest.line, "the chain has no step of 1" + between + ": it needs one", {cited(largest)});
    case Check::census_threes:
      return stops(largest.line,
                   "the chain has no step of 3" + between + ": it needs one, and the last step, from {0v} to the top " +
                       top + ", is not counted",
                   {cited(largest)});
    case Check::census_last:
      return stops(largest.line,
                   "the count of the chain's steps of 3, with the last step to the top, passes " + decimal(u64_max));
    case Check::paths_top:
      return stops(largest.line,
                   "the largest value, {0v}, leaves no room for the top, 3 above it: it passes " + decimal(u64_max),
                   {cited(largest)});
    case Check::paths_move:
      return stops(has_element ? stopped.line : smallest.line,
                   "the path count's move test from {0} to a value on the other side of 2^63 overflows, as a "
                   "difference of signed values",
                   {has_element ? cited(stopped) : Cited{}});
    case Check::paths_sum: {
      // The leading 0 has no line: name the smallest value's, the nearest the count starts from.
      const std::string overflows =
          "the path count overflows: the number of paths from {0} up to the top " + top + " passes " + decimal(u64_max);
      const Cited from = has_element ? cited(stopped) : Cited{};
      const u64 line = has_element ? stopped.line : smallest.line;
      if (!too_long)
        return stops(line,
                     overflows +
                         ": it multiplies across the stretches between steps of 3, and the stretches from there up "
                         "pass it together; shorter runs of values one apart lower it",
                     {from});
      return stops(line,
                   overflows + ", within the run of " + decimal(high - low + 1) + " values one apart from " +
                       (low == 0 ? "the chain's start, 0, through " : "") + "{1} to {2}: a run of more than " +
                       decimal(longest_fitting_run) + " passes it on its own; break it with a step of 3",
                   {from, cited(run_first), cited(run_last)});
    }
    case Check::product:
      return stops(largest.line, "the product of the counts overflows: " + decimal(counts.first) +
                                     " steps of 1 times " + decimal(counts.second) + " steps of 3 pass " +
                                     decimal(u64_max));
    case Check::none:
    case Check::read_empty:
    case Check::read_invalid_digit:
    case Check::read_overflow:
      break;
  }
  return {};  // A stop of the reading, or none: not the chain's.
}

Explanation explain_list(std::string_view text, const Verdict& verdict, Level level) {
  Explanation e;
  const UnreadableLines& unreadable = verdict.unreadable;
  if (unreadable.too_many) {
    e.findings.push_back(Finding{level,
                                 0,
                                 0,
                                 "the list's " + decimal(*unreadable.too_many) +
                                     " lines are more values than a vector holds on this target, " +
                                     decimal(std::vector<u64>().max_size()) + " at most",
                                 {}});
    e.findings.push_back(Finding{Level::note, 0, 0, "running tarvik aborts: " + verdict.aborts, {}});
    return e;
  }
  if (unreadable.count != 0) {
    // The run stops at the first line that does not read; the others are listed after it.
    const UnreadableLine& first = unreadable.first.front();
    e.explained = stop_id(check_of(first.failure.kind), first.offset);
    const auto line = [&](const UnreadableLine& unread) { return "line " + decimal(unread.line); };
    e.findings.push_back(Finding{level,
                                 first.line,
                                 first.failure.column,
                                 line(first) + " does not read as a value: " + why_unreadable(text, first),
                                 {}});
    for (auto it = unreadable.first.begin() + 1; it != unreadable.first.end(); ++it)
      e.findings.push_back(Finding{level,
                                   it->line,
                                   it->failure.column,
                                   line(*it) + " does not read either: " + why_unreadable(text, *it) +
                                       "; the run stops at " + line(first) + " before it",
                                   {}});
    if (unreadable.count > unreadable.first.size())
      e.findings.push_back(Finding{
          Level::note,
          0,
          0,
          decimal(unreadable.count - unreadable.first.size()) + " more lines do not read; the run never reaches them",
          {}});
  } else if (verdict.stop) {
    // Every line reads: the stop is one of the walks over the values, which the verdict's own
    // run left sorted as they saw them.
    e.explained = verdict.stop->id;
    const bool product = static_cast<Check>(e.explained.check) == Check::product;
    const std::pair<u64, u64> counts = product ? solve_part1(verdict.values) : std::pair<u64, u64>{};
    e.findings = explain_chain_stop(text, verdict.values, e.explained, counts, level);
  }
  // The run's own stop, beside the finding that explains it, when the two agree.
  if (verdict.stop && verdict.stop->id == e.explained && !e.findings.empty()) {
    const Finding& first = e.findings.front();
    e.findings.insert(e.findings.begin() + 1,
                      Finding{Level::note,
                              first.line,
                              first.column,
                              "running tarvik stops here: " + panicked_at(*verdict.stop) + ", exit status 101",
                              {}});
  }
  return e;
}

Verdict run_verdict(std::string_view text) {
  Verdict v;
  Unreadable found;
  v.values = read_list(text, RecordUnreadable{&found, listed_unreadable_lines});
  v.unreadable.count = found.count;
  v.unreadable.too_many = found.too_many;
  for (const UnreadLine& unread : found.first)
    v.unreadable.first.push_back(UnreadableLine{unread.index + 1, unread.offset, unread.failure});
  // Where a vector cannot hold the list, the run ends at once with the message and abort of an
  // allocation that cannot be met, on any machine of this target: known without running it.
  if (v.unreadable.too_many) {
    v.aborts = rt::allocation_failure_message(*v.unreadable.too_many, sizeof(u64)).view();
    return v;
  }
  const Silenced silenced;
  try {
    if (v.unreadable.count == 0) {
      // The program's own walks over the values, as its run makes them once every line reads.
      static_cast<void>(report_of(v.values));
    } else {
      // The walks never run: give their memory back before the run reads the values again, so that
      // one copy is held at a time. (`v.values = {}` would pick the initializer-list assignment,
      // which empties the vector but keeps its storage.) The run stops at its first line that does
      // not read, whatever follows, so the program's own run over the text up to that line ends as
      // the whole run does, and reads no more than it.
      std::vector<u64>().swap(v.values);
      static_cast<void>(make_report(text.substr(0, found.first.front().cut.next)));
    }
  } catch (const rt::Stop& stop) {
    v.stop = stop;
  }
  return v;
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
  // A finding's line is shown under it, but not again under the next finding when that names the
  // same line: a note beside a warning reads as part of it, as compilers write them.
  const auto quoted = [&](std::size_t i) {
    return findings[i].line != 0 && (i == 0 || findings[i - 1].line != findings[i].line);
  };
  // The lines to show, ascending, and what each holds, found in one walk that stops at the last.
  std::vector<u64> numbers;
  for (std::size_t i = 0; i != findings.size(); ++i)
    if (quoted(i)) numbers.push_back(findings[i].line);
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
  for (std::size_t i = 0; i != findings.size(); ++i) {
    const Finding& f = findings[i];
    out += position(file, f) + std::string(level_name(f.level)) + ": " + message(f) + "\n";
    if (!quoted(i)) continue;
    const auto shown = std::lower_bound(numbers.begin(), numbers.end(), f.line) - numbers.begin();
    out += excerpt(raws[static_cast<std::size_t>(shown)], f);
  }
  return out;
}

std::string message(const Finding& finding) {
  // Only "{N}" or "{Nv}" with a cited value N stands for it: a finding that cites none, such as
  // one that quotes a byte of a line or the run's own stop message, is its text as it is.
  const std::string_view text = finding.text;
  std::string out;
  for (std::size_t i = 0; i != text.size(); ++i) {
    std::size_t end = i + 1, index = 0;
    while (text[i] == '{' && end != text.size() && text[end] >= '0' && text[end] <= '9')
      index = index * 10 + static_cast<std::size_t>(text[end++] - '0');
    const bool alone = end != text.size() && text[end] == 'v';
    const std::size_t close = alone ? end + 1 : end;
    if (end == i + 1 || close == text.size() || text[close] != '}' || index >= finding.cites.size()) {
      out += text[i];
      continue;
    }
    const Cited& c = finding.cites[index];
    if (alone) {
      out += decimal(c.value);
    } else {
      out += c.line == 0 ? decimal(c.value) + ", where the chain starts,"
                         : decimal(c.value) + " on line " + decimal(c.line);
    }
    i = close;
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
std::string check_output(std::string_view file, std::string_view text, const Verdict& verdict, bool as_errors) {
  const Explanation e = explain_list(text, verdict, as_errors ? Level::error : Level::warning);
  const std::optional<rt::Stop>& stop = verdict.stop;
  const rt::StopId run = stop ? stop->id : rt::StopId{};
  if (e.explained != run) {
    const auto ends = [](const rt::StopId& id, std::string_view message) {
      if (id == rt::StopId{}) return std::string("completes");
      std::string says = "stops at " + check_name(static_cast<Check>(id.check)) + " (at " + decimal(id.at) + ")";
      if (!message.empty()) says += " with '" + std::string(message) + "'";
      return says;
    };
    return std::string(file) + ": " + (as_errors ? "error" : "warning") +
           ": internal error of the list check: the run " + ends(run, stop ? stop->message() : std::string_view{}) +
           ", but the check explains that it " + ends(e.explained, {}) +
           "; the list is not explained (please report this)\n";
  }
  return render(file, text, e.findings);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a file's name and a list's text cannot be mistaken.
std::string build_output(std::string_view file, std::string_view text, const Verdict& verdict, bool as_errors,
                         Explain explain) {
  try {
    return explain(file, text, verdict, as_errors);
  } catch (const std::bad_alloc&) {
    // What the explanation held is given back by now; the verdict alone says what the run does.
    return verdict.stop ? verdict_output(file, *verdict.stop, as_errors) : std::string();
  }
}

}  // namespace tarvik
