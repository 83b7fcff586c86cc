// The least work that answers tarvik's two questions about an embedded list text: the yardstick
// that bench/floor.sh measures tarvik against. It reads every line by the same rules, runs the
// census and the path count with their checks and prints the same two lines with two writes; any
// anomaly (a line that does not read, a chain the census refuses, an overflow) is exit status 1,
// with no message and no location.
//
// Its one trick: a chain that the census accepts is strictly ascending from 0 in steps of 1 to 3,
// so its values are distinct and at most 3 times their count. Each value read sets its bit in a
// bitmap; a repeat, a 0 or a value above that bound is already an anomaly. One scan of the bitmap
// in ascending order then walks the chain for the census and sums the paths bottom up, so there is
// no list and no sort.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef LIST_FILE
#error "build with -DLIST_FILE='\"path/to/list.txt\"'"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        "list_begin:\n"
        ".incbin \"" LIST_FILE "\"\n"
        "list_end:\n"
        ".popsection\n");
extern const char list_begin[], list_end[];

static void anomaly(void) { _exit(1); }

static uint64_t add(uint64_t a, uint64_t b) {
  uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) anomaly();
  return sum;
}

// Reads one line [p, end) by tarvik's rules: an optional '+', then ASCII digits, 64 bits at most.
static uint64_t read_line(const char* p, const char* end) {
  if (p != end && *p == '+') ++p;
  if (p == end) anomaly();
  uint64_t value = 0;
  for (; p != end; ++p) {
    const unsigned digit = (unsigned char)*p - '0';
    if (digit > 9) anomaly();
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, digit, &value)) anomaly();
  }
  return value;
}

// A line of 1 to 7 digits and its line feed at the start of the 8 bytes at `p`, read as one
// little-endian word, the byte order of the machines it is measured on: returns its length, or 0
// for any other line, which the full reader then takes. tarvik's reader goes further, up to 15
// digits over two words in either byte order; here the lists of 10^7 values, whose values reach
// 8 digits, take the full reader for half their lines.
static size_t read_short_line(const char* p, uint64_t* value) {
  const uint64_t ones = 0x0101010101010101, high = 0x8080808080808080;
  uint64_t word;
  memcpy(&word, p, sizeof word);
  const uint64_t x = word ^ (ones * '\n');
  const uint64_t line_feeds = ~(((x & ~high) + ~high) | x) & high;
  if (line_feeds == 0) return 0;
  const size_t length = (size_t)__builtin_ctzll(line_feeds) / 8;
  if (length == 0) return 0;
  const uint64_t mask = ((uint64_t)1 << (length * 8)) - 1;
  const uint64_t padded = (word & mask) | (ones * '0' & ~mask);
  if (((padded & 0xf0f0f0f0f0f0f0f0) | (((padded + ones * 6) & 0xf0f0f0f0f0f0f0f0) >> 4)) != ones * 0x33) return 0;
  uint64_t d = ((word & mask) - (ones * '0' & mask)) << (64 - length * 8);
  d = d * 10 + (d >> 8);
  d = (((d & 0x000000ff000000ff) * (100 + (1000000ULL << 32))) +
       (((d >> 16) & 0x000000ff000000ff) * (1 + (10000ULL << 32)))) >> 32;
  *value = d;
  return length;
}

static char* decimal(char* out, uint64_t n) {
  char digits[20];
  int count = 0;
  do digits[count++] = (char)('0' + n % 10);
  while ((n /= 10) != 0);
  while (count != 0) *out++ = digits[--count];
  return out;
}

int main(void) {
  const char* p = list_begin;
  const char* const end = list_end;
  // At most one value per two bytes of text, each at most 3 times the count.
  const uint64_t bound = 3 * ((uint64_t)(end - p) / 2 + 1);
  uint64_t* const bits = calloc(bound / 64 + 1, sizeof *bits);
  if (bits == NULL) anomaly();
  uint64_t count = 0, largest = 0;
  while (p != end) {
    uint64_t value;
    size_t length = end - p >= 8 ? read_short_line(p, &value) : 0;
    if (length != 0) {
      p += length + 1;
    } else {
      const char* stop = memchr(p, '\n', (size_t)(end - p));
      const char* const next = stop != NULL ? stop + 1 : end;
      if (stop == NULL) stop = end;
      if (stop != p && stop[-1] == '\r') --stop;
      value = read_line(p, stop);
      p = next;
    }
    ++count;
    if (value == 0 || value > bound) anomaly();
    uint64_t* const word = &bits[value / 64];
    const uint64_t bit = (uint64_t)1 << (value % 64);
    if (*word & bit) anomaly();
    *word |= bit;
    if (value > largest) largest = value;
  }

  // Ascending walk: the census's steps, and the paths from 0 to each value. `near[k]` holds the
  // paths to the value k below the previous one, 0 where the chain has no such value.
  uint64_t ones = 0, threes = 0, previous = 0;
  uint64_t near[3] = {1, 0, 0};
  for (uint64_t w = 0; w <= largest / 64; ++w) {
    for (uint64_t set = bits[w]; set != 0; set &= set - 1) {
      const uint64_t value = w * 64 + (uint64_t)__builtin_ctzll(set);
      const uint64_t step = value - previous;
      if (step > 3) anomaly();
      ones += step == 1;
      threes += step == 3;
      uint64_t to_value = 0;  // From the values 1 to 3 below it: near[0] to near[3 - step].
      for (uint64_t k = 0; k + step <= 3; ++k) to_value = add(to_value, near[k]);
      near[2] = step == 1 ? near[1] : step == 2 ? near[0] : 0;
      near[1] = step == 1 ? near[0] : 0;
      near[0] = to_value;
      previous = value;
    }
  }
  free(bits);
  if (ones == 0 || threes == 0) anomaly();
  threes = add(threes, 1);
  uint64_t product;
  if (__builtin_mul_overflow(ones, threes, &product)) anomaly();

  char line1[96], line2[64];
  char* o = line1;
  memcpy(o, "Counts : (", 10), o += 10;
  o = decimal(o, ones);
  memcpy(o, ", ", 2), o += 2;
  o = decimal(o, threes);
  memcpy(o, "), solution ", 12), o += 12;
  o = decimal(o, product);
  *o++ = '\n';
  if (write(1, line1, (size_t)(o - line1)) != o - line1) anomaly();
  o = line2;
  memcpy(o, "Number of paths possible : ", 27), o += 27;
  o = decimal(o, near[0]);  // The top value is reached only from the largest, three below it.
  *o++ = '\n';
  if (write(1, line2, (size_t)(o - line2)) != o - line2) anomaly();
  return 0;
}
