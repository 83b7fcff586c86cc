#include "reference.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace reference {
namespace {

using tarvik::Check;

using u64 = std::uint64_t;
using i64 = std::int64_t;
constexpr u64 u64_max = UINT64_MAX;

const char* const none = "called `Option::unwrap()` on a `None` value";

// Each result is range-checked before it is computed, by comparing with what is left below the
// bound, independently of the shipped helpers and on every target: a 32-bit one has no type wider
// than 64 bits to compute it exactly in.
u64 add(u64 a, u64 b, Check check, u64 at = 0) {
  if (b > u64_max - a) throw Stop{"attempt to add with overflow", check, at};
  return a + b;
}

// Only a Stop becomes an outcome; other exceptions, such as a failed allocation, pass through. T
// cannot be deduced, so callers name it.
template <typename T, typename F>
Outcome<T> capture(F f) {
  try {
    return {f(), std::nullopt};
  } catch (const Stop& stop) {
    return {std::nullopt, stop};
  }
}

// The lines of `text`, each with the offset at which it starts: the pieces between line feeds, a
// last piece only if not empty, each without one trailing carriage return.
std::vector<std::pair<std::string, u64>> lines_at(std::string_view text) {
  std::vector<std::pair<std::string, u64>> lines;
  std::string current;
  std::size_t start = 0;
  for (std::size_t i = 0; i != text.size(); ++i) {
    if (text[i] == '\n') {
      lines.emplace_back(current, start);
      current.clear();
      start = i + 1;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) lines.emplace_back(current, start);
  for (auto& [line, offset] : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// A line that does not read, which starts at `offset` of its text.
[[noreturn]] void parse_error(const char* kind, Check check, u64 offset) {
  throw Stop{std::string("called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ") + kind + " }", check,
             offset};
}

u64 read(std::string_view line, u64 offset = 0) {
  std::string_view digits = line;
  if (digits.empty()) parse_error("Empty", Check::read_empty, offset);
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) parse_error("Empty", Check::read_empty, offset);
  u64 value = 0;
  for (const char byte : digits) {
    const auto c = static_cast<unsigned char>(byte);
    if (!(c >= 0x30 && c <= 0x39)) parse_error("InvalidDigit", Check::read_invalid_digit, offset);
    if (value > u64_max / 10) parse_error("Overflow", Check::read_overflow, offset);
    value = value * 10;
    const u64 digit = c - 0x30u;
    if (digit > u64_max - value) parse_error("Overflow", Check::read_overflow, offset);
    value += digit;
  }
  return value;
}

std::pair<u64, u64> count_steps(const std::vector<u64>& sorted) {
  std::map<u64, u64> counts;
  u64 previous = 0;
  // A stop in the walk names the element it stopped at by its place in the list.
  for (std::size_t at = 0; at != sorted.size(); ++at) {
    const u64 elt = sorted[at];
    if (elt < previous) throw Stop{"attempt to subtract with overflow", Check::census_order, at};
    const u64 x = elt - previous;
    if (x < 1 || x > 3) throw Stop{"internal error: entered unreachable code", Check::census_step, at};
    auto it = counts.find(x);
    if (it == counts.end())
      counts[x] = 1;
    else
      it->second = add(it->second, 1, Check::census_count, at);
    previous = elt;
  }
  if (!counts.count(1)) throw Stop{none, Check::census_ones};
  if (!counts.count(3)) throw Stop{none, Check::census_threes};
  return {counts[1], add(counts[3], 1, Check::census_last)};
}

u64 count_paths(const std::vector<u64>& folts) {
  std::vector<u64> counts{0};
  counts.insert(counts.end(), folts.begin(), folts.end());
  std::sort(counts.begin(), counts.end());
  counts.push_back(add(counts.back(), 3, Check::paths_top));
  std::map<u64, u64> diffs{{counts.back(), 1}};
  std::vector<u64> sorted = folts;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = counts.size() - 1; i-- > 0;) {
    const u64 foltage = counts[i];
    // A pass names the first copy of its value in the sorted list, and the leading 0, when the
    // list holds none, the place past the list's end.
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), foltage);
    const u64 at =
        first != sorted.end() && *first == foltage ? static_cast<u64>(first - sorted.begin()) : sorted.size();
    u64 count = 0;
    for (u64 x : counts) {
      // Each value read as two's complement; the exact difference must fit 64 signed bits: taking
      // a negative value passes the top when x lies above the top plus that value, taking a
      // positive one passes the bottom when x lies below the bottom plus it.
      const auto a = static_cast<i64>(x);
      const auto b = static_cast<i64>(foltage);
      if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b))
        throw Stop{"attempt to subtract with overflow", Check::paths_move, at};
      const i64 difference = a - b;
      if (difference >= 1 && difference <= 3) count = add(count, diffs.at(x), Check::paths_sum, at);
    }
    diffs[foltage] = count;
  }
  return diffs.at(0);
}

}  // namespace

Outcome<u64> read_line(std::string_view line) {
  return capture<u64>([&] { return read(line); });
}

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> lines;
  for (const auto& [line, offset] : lines_at(text)) lines.push_back(line);
  return lines;
}

Outcome<std::pair<u64, u64>> census(const std::vector<u64>& sorted) {
  return capture<std::pair<u64, u64>>([&] { return count_steps(sorted); });
}

Outcome<u64> paths(const std::vector<u64>& folts) {
  return capture<u64>([&] { return count_paths(folts); });
}

Run run(std::string_view text) {
  try {
    std::vector<u64> folts;
    for (const auto& [line, offset] : lines_at(text)) folts.push_back(read(line, offset));
    std::sort(folts.begin(), folts.end());
    const auto [ones, threes] = count_steps(folts);
    const u64 ways = count_paths(folts);
    if (ones != 0 && threes > u64_max / ones) throw Stop{"attempt to multiply with overflow", Check::product};
    const u64 product = ones * threes;
    return {"Counts : (" + std::to_string(ones) + ", " + std::to_string(threes) + "), solution " +
                std::to_string(product) + "\nNumber of paths possible : " + std::to_string(ways) + "\n",
            std::nullopt};
  } catch (const Stop& stop) {
    return {std::nullopt, stop};
  }
}

}  // namespace reference
