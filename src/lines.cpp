#include "lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lines_internal.h"
#include "rt/alloc_failure.h"
#include "rt/text.h"

namespace tarvik {
namespace {

// The word tricks below work on eight bytes of text at once, held in one 64-bit word whose lowest
// byte is the first byte of the text. They are SWAR ("SIMD within a register") bit hacks of the
// kind collected in Hacker's Delight and in Bit Twiddling Hacks; each is exact for every word, as
// its comment shows, so no input can make the word paths read a line differently from the full
// reader.

// A 1 in every byte: `ones * c` repeats the byte c eight times (ones * '\n' = 0x0a0a0a0a0a0a0a0a).
constexpr std::uint64_t ones = 0x0101010101010101;
// The high bit of every byte, and the seven low bits of every byte.
constexpr std::uint64_t high_bits = 0x8080808080808080;
constexpr std::uint64_t low_bits = ~high_bits;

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

// The high bit of each byte of `word` that is zero, and no other bit. Adding 0x7f to a byte's low
// seven bits sets its high bit unless all seven are clear, and never carries out of the byte
// (0x7f + 0x7f = 0xfe); or-ing in the byte itself adds its own high bit. Only a zero byte is left
// with its high bit clear, and the inverse marks it. This is the exact form of the zero-byte test:
// the shorter (word - ones) & ~word & high_bits is exact only for the lowest zero byte, since its
// borrow can also mark a 0x01 byte above one. Here that would be a 0x0b byte after a line feed,
// found only in a text that stops anyway, but the exact form keeps the count of line feeds below
// true of any text.
//   "12\n45678" ^ ones * '\n'       = 0x323d3c3f3e00383b  (the line feed, byte 2, is now zero)
//   ((w & low_bits) + low_bits) | w = 0xb3bdbfbfbf7fbfbb  (every high bit set but byte 2's)
//   ~(...) & high_bits              = 0x0000000000800000  (countr_zero 23: byte 2)
std::uint64_t zero_bytes(std::uint64_t word) { return ~(((word & low_bits) + low_bits) | word) & high_bits; }

// Words of line feeds counted per block: each of a block's eight byte counters gains at most one
// per word, so 255 words cannot overflow one. Lines of eight bytes fill one counter at that rate.
constexpr std::size_t block_words = 255;
// Bytes 0, 2, 4 and 6 of a word, each the low byte of a 16-bit lane.
constexpr std::uint64_t even_bytes = 0x00ff00ff00ff00ff;
// Times a word of four 16-bit lanes a, b, c, d (a lowest), the sum of a << 0, << 16, << 32 and
// << 48: its top lane is a + b + c + d, exact while that sum is below 2^16.
constexpr std::uint64_t lane_sum = 0x0001000100010001;

// Line feeds in `text`, eight bytes at a time. Each word's zero-byte bits, moved down to the low
// bit of their byte, add into per-byte counters.
std::size_t count_line_feeds(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  for (std::size_t words = text.size() / 8; words != 0;) {
    const std::size_t block = std::min(words, block_words);
    std::uint64_t per_byte = 0;
    for (std::size_t i = 0; i != block; ++i, p += 8) per_byte += zero_bytes(load8(p) ^ (ones * '\n')) >> 7;
    words -= block;
    // The eight counters, up to 255 each, added in pairs into four 16-bit lanes (up to 510 each),
    // whose sum (up to 2040) the multiply gathers in the top lane, which it cannot fill.
    //   counters 1,0,2,0,0,0,0,3 (byte 0 first) -> lanes 1,2,0,3 -> 6
    const std::uint64_t lanes = (per_byte & even_bytes) + ((per_byte >> 8) & even_bytes);
    count += static_cast<std::size_t>((lanes * lane_sum) >> 48);
  }
  return count + static_cast<std::size_t>(std::count(p, text.data() + text.size(), '\n'));
}

// The high nibble of every byte.
constexpr std::uint64_t high_nibbles = 0xf0f0f0f0f0f0f0f0;
// A digit's byte seen by all_digits: its high nibble (3) beside the high nibble of the byte plus 6
// (also 3, moved down).
constexpr std::uint64_t digit_nibbles = ones * 0x33;

// Whether the bytes of `word` that `mask` keeps are all ASCII digits. A byte is a digit when its
// high nibble is 3 and adding 6 keeps it so: 0x30 to 0x39, and no other byte. The bytes `mask`
// drops read as '0'. Adding 6 carries out of a byte only from 0xfa up; that byte's own high nibble
// is not 3, so the carry can only spoil a word that already fails.
//   "12:4" + '0's: high nibbles 3 3 3 3 ..., after + 6 (0x37 0x38 0x40 0x3a) 3 3 4 3 ...: not all 0x33
//   "12/4" + '0's: the '/' (0x2f) has high nibble 2: not all 0x33
bool all_digits(std::uint64_t word, std::uint64_t mask) {
  const std::uint64_t padded = (word & mask) | (ones * '0' & ~mask);
  return ((padded & high_nibbles) | (((padded + ones * 6) & high_nibbles) >> 4)) == digit_nibbles;
}

// After digits_value's first step, the bytes that hold its first and third pair of digits (bytes 0
// and 4); shifted down by two bytes, the same mask takes the second and fourth (bytes 2 and 6).
constexpr std::uint64_t pair_bytes = 0x000000ff000000ff;
// Multipliers that weigh pairs in the high half of a product: with pair 1 in the low half of a
// word and pair 3 in the high half, pair 1 by 10^6 and pair 3 by 10^2; likewise pair 2 by 10^4 and
// pair 4 by 1. The terms past bit 63 fall off; the low halves left behind, pair 1 times 100 and
// pair 2, add up to at most 9999 and never carry into the high half, whose sum (at most 10^8 - 1)
// fits it.
constexpr std::uint64_t first_third_weights = 100 + (std::uint64_t{1000000} << 32);
constexpr std::uint64_t second_fourth_weights = 1 + (std::uint64_t{10000} << 32);

// The value of the 0 to 8 digits in the bytes of `word` that `mask` keeps (`bits` of them, a
// multiple of 8), the first digit most significant; exact whenever those bytes are digits. Their
// values are shifted up to the top bytes, as if led by zeros to eight digits; each byte then takes
// ten times itself plus the next (pairs of 0 to 99, in bytes 0, 2, 4 and 6, with no carry), and two
// multiplies add up the four pairs with their weights. This is the well-known SWAR parse of eight
// digits that fast decimal parsers use.
//   "12345678": digits 1 2 3 4 5 6 7 8 (byte 0 first); pairs 12 . 34 . 56 . 78 .
//     (12 + 56 << 32) * first_third_weights  >> 32 = 12 * 10^6 + 56 * 100 = 12005600
//     (34 + 78 << 32) * second_fourth_weights >> 32 = 34 * 10^4 + 78       =   340078, sum 12345678
//   "123" (bits 24): shifted by 40 to 0 0 0 0 0 1 2 3; pairs 0 . 0 . 1 . 23 .: 1 * 100 + 23 = 123
std::uint64_t digits_value(std::uint64_t word, std::uint64_t mask, std::uint64_t bits) {
  std::uint64_t d = bits == 0 ? 0 : ((word & mask) - (ones * '0' & mask)) << (64 - bits);
  d = d * 10 + (d >> 8);
  return (((d & pair_bytes) * first_third_weights) + (((d >> 16) & pair_bytes) * second_fourth_weights)) >> 32;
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

// 10^k for the k digits (0 to 7) that the second word adds to the first word's eight: the first
// word's value is scaled by it. Exact to the largest two-word line, fifteen 9s: (10^8 - 1) * 10^7
// + 10^7 - 1 = 10^15 - 1, far below 2^64.
//   "123456789012345\n": 12345678 * powers_of_ten[7] + 9012345 = 123456789012345
constexpr std::uint64_t powers_of_ten[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

}  // namespace

// The line of 1 to 15 digits and its line feed that the 16 bytes at `p` begin with, read a word
// at a time: where the line feed is, whether every byte before it is a digit, and their value.
// Any other line gives length 0, for the full reader; so does an empty line, whose mask keeps no
// byte.
// Always inlined into `read_list`, whose loop it is most of; the tests call the copy that stands
// on its own. g++ warns that a copy called from elsewhere cannot be inlined there, which is so.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
[[gnu::always_inline]] WordLine read_words(const char* p) {
  const std::uint64_t first = load8(p);
  std::uint64_t mask, bits;
  if (line_in(first, mask, bits)) {
    if (!all_digits(first, mask)) return {};
    return {static_cast<std::size_t>(bits / 8), digits_value(first, mask, bits)};
  }
  // Eight digits, then up to seven more and the line feed in the next word.
  const std::uint64_t second = load8(p + 8);
  if (!all_digits(first, ~std::uint64_t{0}) || !line_in(second, mask, bits) || !all_digits(second, mask)) return {};
  return {static_cast<std::size_t>(8 + bits / 8),
          digits_value(first, ~std::uint64_t{0}, 64) * powers_of_ten[bits / 8] + digits_value(second, mask, bits)};
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

std::string_view kind_name(ParseKind kind) {
  switch (kind) {
    case ParseKind::empty:
      return "Empty";
    case ParseKind::invalid_digit:
      return "InvalidDigit";
    case ParseKind::overflow:
      return "Overflow";
  }
  return "Empty";  // Not reached: every kind is named above.
}

std::uint64_t StopReading::operator()(const UnreadLine& line, rt::Location where) const {
  rt::Text<64> detail;
  detail << "ParseIntError { kind: " << kind_name(line.failure.kind) << " }";
  rt::panic(where, parse_error_message, detail.view(), stop_id(check_of(line.failure.kind), line.offset));
}

void StopReading::operator()(TooManyLines too_many, rt::Location /*where*/) const {
  rt::allocation_failed(too_many.lines, sizeof(std::uint64_t));
}

std::uint64_t RecordUnreadable::operator()(const UnreadLine& line, rt::Location /*where*/) const {
  if (into->count++ < keep) into->first.push_back(line);
  return 0;
}

void RecordUnreadable::operator()(TooManyLines too_many, rt::Location /*where*/) const {
  into->too_many = too_many.lines;
}

std::uint64_t read_foltage(std::string_view line, rt::Location where) {
  return read_value(line, [&](ParseFailure failure) {
    return StopReading{}(UnreadLine{failure, 0, 0, {line, line.size(), line.size()}}, where);
  });
}

CutLine cut_line(std::string_view text, std::size_t start) {
  // Searched in a loop of its own, not with memchr: the C library's function would be one more
  // symbol for the dynamic loader to bind at every start.
  const auto end = static_cast<std::size_t>(
      std::find(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\n') - text.begin());
  std::string_view line = text.substr(start, end - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return {line, end, end == text.size() ? end : end + 1};
}

template <typename Fail>
std::vector<std::uint64_t> read_list(std::string_view text, const Fail& fail, rt::Location where) {
  std::vector<std::uint64_t> folts;
  // One value a line, a last line without its line feed included. Counted exactly rather than
  // bounded: a bound would reserve address space several times the list for short lines, which a
  // limit on the address space may refuse.
  const std::size_t lines = count_line_feeds(text) + 1;
  // More than a vector can hold is an allocation that cannot be met, for the action to decide
  // on, not the vector's exception.
  if (!vector_holds(lines)) {
    fail(TooManyLines{lines}, where);
    return folts;
  }
  folts.reserve(lines);
  const char* const end = text.data() + text.size();
  for (const char* start = text.data(); start != end;) {
    // Nearly every line is a few digits: read a word at a time wherever two words are left.
    if (end - start >= word_window) {
      if (const WordLine line = read_words(start); line.length != 0) [[likely]] {
        folts.push_back(line.value);
        start += line.length + 1;
        continue;
      }
    }
    // Any other line (of 16 digits or more, with a sign or a carriage return, one that does not
    // read, or one of the last 15 bytes) is cut out whole and read by the full reader, which knows
    // every error.
    const auto offset = static_cast<std::size_t>(start - text.data());
    const CutLine cut = cut_line(text, offset);
    folts.push_back(read_value(cut.line, [&](ParseFailure failure) {
      return fail(UnreadLine{failure, folts.size(), offset, cut}, where);
    }));
    start = text.data() + cut.next;
  }
  return folts;
}

template std::vector<std::uint64_t> read_list(std::string_view text, const StopReading& fail, rt::Location where);
template std::vector<std::uint64_t> read_list(std::string_view text, const RecordUnreadable& fail, rt::Location where);

}  // namespace tarvik
