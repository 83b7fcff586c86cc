#include "lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rt/text.h"

namespace tarvik {
namespace {

[[noreturn]] void parse_error(rt::Location where, std::string_view kind) {
  rt::Text<64> detail;
  detail << "ParseIntError { kind: " << kind << " }";
  rt::panic(where, "called `Result::unwrap()` on an `Err` value: ", detail.view());
}

// Compared as bytes: isdigit() is locale-dependent.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Nineteen decimal digits always fit in 64 bits.
constexpr std::ptrdiff_t safe_digits = 19;

// Eight bytes at a time, as one word whose lowest byte is the first byte of the text.
constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;

// The eight bytes at `p` with the first in the lowest byte, whatever the host's byte order: the
// tricks below find the first line feed with countr_zero and take the first digit as the most
// significant, both of which count from the low end. On a little-endian host this is one load; on
// a big-endian one, a load and a byte swap.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the word loads know only the two common byte orders");
std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);  // Unaligned, and compiled to one load.
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte of `word` that is zero; exact for every byte, since no byte's sum
// carries into the next.
std::uint64_t zero_bytes(std::uint64_t word) { return ~(((word & ~high_bits) + ~high_bits) | word) & high_bits; }

// Line feeds in `text`, eight bytes at a time. Each word's zero-byte bits, moved down to the low
// bit of their byte, add into per-byte counters; 255 words cannot overflow one.
std::size_t count_line_feeds(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  for (std::size_t words = text.size() / 8; words != 0;) {
    const std::size_t block = std::min<std::size_t>(words, 255);
    std::uint64_t per_byte = 0;
    for (std::size_t i = 0; i != block; ++i, p += 8) per_byte += zero_bytes(load8(p) ^ (ones * '\n')) >> 7;
    words -= block;
    // The eight counters, up to 255 each, summed in 16-bit lanes, which their sum cannot fill.
    const std::uint64_t pairs = (per_byte & 0x00ff00ff00ff00ff) + ((per_byte >> 8) & 0x00ff00ff00ff00ff);
    count += static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  }
  return count + static_cast<std::size_t>(std::count(p, text.data() + text.size(), '\n'));
}

// Whether the bytes of `word` that `mask` keeps are all ASCII digits. A byte is a digit when its
// high nibble is 3 and adding 6 keeps it so: 0x30 to 0x39. The bytes `mask` drops read as '0'.
// A carry out of a byte of 0xfa or more can only spoil a word that already fails, since that
// byte's high nibble is not 3.
bool all_digits(std::uint64_t word, std::uint64_t mask) {
  const std::uint64_t padded = (word & mask) | (ones * '0' & ~mask);
  return ((padded & 0xf0f0f0f0f0f0f0f0) | (((padded + ones * 6) & 0xf0f0f0f0f0f0f0f0) >> 4)) == ones * 0x33;
}

// The value of the digits in the bytes of `word` that `mask` keeps, the first most significant:
// shifted up as if led by zeros to eight digits, then combined in pairs, fours and all eight.
std::uint64_t digits_value(std::uint64_t word, std::uint64_t mask, std::uint64_t bits) {
  std::uint64_t d = bits == 0 ? 0 : ((word & mask) - (ones * '0' & mask)) << (64 - bits);
  d = d * 10 + (d >> 8);
  return (((d & 0x000000ff000000ff) * (100 + (1000000ULL << 32))) +
          (((d >> 16) & 0x000000ff000000ff) * (1 + (10000ULL << 32)))) >>
         32;
}

// The bytes before the first line feed of `word`, as a mask, with their number in bits; no
// mask when the word holds no line feed.
bool line_in(std::uint64_t word, std::uint64_t& mask, std::uint64_t& bits) {
  const std::uint64_t line_feeds = zero_bytes(word ^ (ones * '\n'));
  if (line_feeds == 0) return false;
  bits = static_cast<std::uint64_t>(std::countr_zero(line_feeds)) - 7;  // To the line feed's byte.
  mask = (std::uint64_t{1} << bits) - 1;
  return true;
}

constexpr std::uint64_t powers_of_ten[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The line of 1 to 15 digits and its line feed that the 16 bytes at `p` begin with, read a word
// at a time: where the line feed is, whether every byte before it is a digit, and their value.
// Returns the line's length, or 0 for any other line, which the caller reads byte by byte.
std::size_t read_short_line(const char* p, std::uint64_t& value) {
  const std::uint64_t first = load8(p);
  std::uint64_t mask, bits;
  if (line_in(first, mask, bits)) {
    if (bits == 0 || !all_digits(first, mask)) return 0;
    value = digits_value(first, mask, bits);
    return bits / 8;
  }
  // Eight digits, then up to seven more and the line feed in the next word.
  const std::uint64_t second = load8(p + 8);
  if (!all_digits(first, ~std::uint64_t{0}) || !line_in(second, mask, bits) || !all_digits(second, mask)) return 0;
  value = digits_value(first, ~std::uint64_t{0}, 64) * powers_of_ten[bits / 8] + digits_value(second, mask, bits);
  return 8 + bits / 8;
}

}  // namespace

std::uint64_t read_foltage(std::string_view line, rt::Location where) {
  if (line.starts_with('+')) line.remove_prefix(1);
  if (line.empty()) parse_error(where, "Empty");
  std::uint64_t value = 0;
  for (const char c : line) {
    if (!is_digit(c)) parse_error(where, "InvalidDigit");
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
      parse_error(where, "Overflow");
  }
  return value;
}

std::vector<std::uint64_t> read_list(std::string_view text, rt::Location where) {
  std::vector<std::uint64_t> folts;
  // Counted exactly rather than bounded: a bound would reserve address space several times the
  // list for short lines, which a limit on the address space may refuse.
  folts.reserve(count_line_feeds(text) + 1);
  const char* const end = text.data() + text.size();
  for (const char* start = text.data(); start != end;) {
    // Most lines are short: read a word at a time where two words are left.
    std::uint64_t short_value;
    if (end - start >= 16) {
      if (const std::size_t length = read_short_line(start, short_value)) {
        folts.push_back(short_value);
        start += length + 1;
        continue;
      }
    }
    // The common line, a few digits up to its line feed, is read by the scan that finds its end.
    const char* const limit = end - start > safe_digits ? start + safe_digits : end;
    const char* stop = start;
    std::uint64_t value = 0;
    for (; stop != limit && is_digit(*stop); ++stop) value = value * 10 + static_cast<unsigned char>(*stop - '0');
    if (stop == start || (stop != end && *stop != '\n')) {
      // Any other line is cut out whole and read by the full reader, which knows every error.
      while (stop != end && *stop != '\n') ++stop;
      std::string_view line(start, static_cast<std::size_t>(stop - start));
      if (line.ends_with('\r')) line.remove_suffix(1);
      value = read_foltage(line, where);
    }
    folts.push_back(value);
    start = stop == end ? end : stop + 1;
  }
  return folts;
}

}  // namespace tarvik
