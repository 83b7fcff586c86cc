/*
 * Turns text holding one number per line into the exact report, or into the first check that
 * fails. The run splits the text, reads every line, sorts the values, counts the steps, counts the
 * paths and multiplies the pair last, so this order decides which failure a bad input shows. A
 * failing check throws a Stop, and the public wrappers catch it and hand it back as a value beside
 * an empty result.
 */
#include "reference.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace reference {
namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
constexpr u64 u64_max = UINT64_MAX;

const char* const none = "called `Option::unwrap()` on a `None` value";

// Each result is range-checked before it is computed, by comparing with what is left below the
// bound, independently of the shipped helpers and on every target: a 32-bit one has no type wider
// than 64 bits to compute it exactly in.
u64 add(u64 a, u64 b, Check check) {
  if (b > u64_max - a) throw Stop{"attempt to add with overflow", check};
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

[[noreturn]] void parse_error(const char* kind) {
  throw Stop{std::string("called `Result::unwrap()` on an `Err` value: ParseIntError { kind: ") + kind + " }",
             Check::parse};
}

u64 read(std::string_view line) {
  std::string_view digits = line;
  if (digits.empty()) parse_error("Empty");
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) parse_error("Empty");
  u64 value = 0;
  for (const char byte : digits) {
    const auto c = static_cast<unsigned char>(byte);
    // Checked before the room for another digit, so a bad byte after a full-sized number gives
    // InvalidDigit, not Overflow.
    if (!(c >= 0x30 && c <= 0x39)) parse_error("InvalidDigit");
    if (value > u64_max / 10) parse_error("Overflow");
    value = value * 10;
    const u64 digit = c - 0x30u;
    // After 1844674407370955161 is multiplied by ten, 5 is left below the bound: a last digit of 5
    // fits, 6 overflows.
    if (digit > u64_max - value) parse_error("Overflow");
    value += digit;
  }
  return value;
}

// Steps are measured from 0, so 1, 2, 3, 6 walks 1, 1, 1, 3 and gives (3, 2) with the closing
// three-step added. The list must be ascending; a repeat or a leading 0 makes a step of 0 and
// stops. An empty list stops at the missing one-step.
std::pair<u64, u64> count_steps(const std::vector<u64>& sorted) {
  std::map<u64, u64> counts;
  u64 previous = 0;
  for (u64 elt : sorted) {
    if (elt < previous) throw Stop{"attempt to subtract with overflow", Check::census_order};
    const u64 x = elt - previous;
    if (x < 1 || x > 3) throw Stop{"internal error: entered unreachable code", Check::census_step};
    auto it = counts.find(x);
    if (it == counts.end())
      counts[x] = 1;
    else
      it->second = add(it->second, 1, Check::census_increment);
    previous = elt;
  }
  if (!counts.count(1)) throw Stop{none, Check::census_key1};
  if (!counts.count(3)) throw Stop{none, Check::census_key3};
  return {counts[1], add(counts[3], 1, Check::census_last_step)};
}

// Works down from the top, whose count is 1; each value's count is the sum of those one to three
// above it. For 1, 2, 3, 6 the top is 9, and 6, 3 and 2 get 1, 1 gets 2, and 0 gets 1 + 1 + 2 = 4.
u64 count_paths(const std::vector<u64>& folts) {
  std::vector<u64> counts{0};
  counts.insert(counts.end(), folts.begin(), folts.end());
  std::sort(counts.begin(), counts.end());
  counts.push_back(add(counts.back(), 3, Check::paths_top));
  std::map<u64, u64> diffs{{counts.back(), 1}};
  for (std::size_t i = counts.size() - 1; i-- > 0;) {
    const u64 foltage = counts[i];
    u64 count = 0;
    for (u64 x : counts) {
      // Each value read as two's complement; the exact difference must fit 64 signed bits: taking
      // a negative value passes the top when x lies above the top plus that value, taking a
      // positive one passes the bottom when x lies below the bottom plus it.
      const auto a = static_cast<i64>(x);
      const auto b = static_cast<i64>(foltage);
      // With 2^63 in the list, taking it from 0 would give 2^63, one past the signed top, so the
      // run stops here.
      if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b))
        throw Stop{"attempt to subtract with overflow", Check::paths_move};
      const i64 difference = a - b;
      // The descending walk has already stored a count for any value one to three higher, so the
      // lookup finds it. Equal values differ by 0 and add nothing.
      if (difference >= 1 && difference <= 3) count = add(count, diffs.at(x), Check::paths_sum);
    }
    diffs[foltage] = count;
  }
  return diffs.at(0);
}

}  // namespace

const char* name(Check check) {
  switch (check) {
    case Check::parse:
      return "parse";
    case Check::census_order:
      return "census order";
    case Check::census_step:
      return "census step";
    case Check::census_increment:
      return "census increment";
    case Check::census_key1:
      return "census key 1";
    case Check::census_key3:
      return "census key 3";
    case Check::census_last_step:
      return "census last step";
    case Check::paths_top:
      return "paths top";
    case Check::paths_move:
      return "paths move";
    case Check::paths_sum:
      return "paths sum";
    case Check::product:
      return "product";
  }
  return "?";
}

Outcome<u64> read_line(std::string_view line) {
  return capture<u64>([&] { return read(line); });
}

// A line feed ends a line even when it is empty, but nothing after the last feed adds no line:
// "1\n2" and "1\n2\n" both give two.
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    for (const auto& line : split(text)) folts.push_back(read(line));
    std::sort(folts.begin(), folts.end());
    const auto [ones, threes] = count_steps(folts);
    const u64 ways = count_paths(folts);
    // Dividing first keeps the test itself from overflowing; the zero check guards the division.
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
