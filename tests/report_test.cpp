#include "report.h"

#include <gtest/gtest.h>

#include <string>

#include "stop.h"

using testing_support::stop_of;

namespace {

constexpr std::uint64_t two32 = std::uint64_t{1} << 32;

TEST(CensusLine, WritesThePairAndItsProduct) {
  const struct {
    std::pair<std::uint64_t, std::uint64_t> counts;
    std::string line;
  } cases[] = {
      {{3, 2}, "Counts : (3, 2), solution 6\n"},
      {{65, 25}, "Counts : (65, 25), solution 1625\n"},
      {{two32, two32 - 1}, "Counts : (4294967296, 4294967295), solution 18446744069414584320\n"},
      {{UINT64_MAX, 1}, "Counts : (18446744073709551615, 1), solution 18446744073709551615\n"},
      // Counts of 21 digits between them and a product of 20: the longest lines, whole.
      {{1, UINT64_MAX}, "Counts : (1, 18446744073709551615), solution 18446744073709551615\n"},
      {{10, 1844674407370955161}, "Counts : (10, 1844674407370955161), solution 18446744073709551610\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(tarvik::census_line(c.counts).view(), c.line);
  EXPECT_EQ(std::string("Counts : (1, 18446744073709551615), solution 18446744073709551615\n").size(),
            tarvik::longest_report_line);
}

// No list that fits in memory reaches this check, so it is tried on the pair alone.
TEST(CensusLine, ProductThatOverflowsStopsAtTheReportsMultiplication) {
  // 2^32 times 2^32 is 2^64, one more than fits.
  const auto stop = stop_of([] { (void)tarvik::census_line({two32, two32}); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "attempt to multiply with overflow");
  EXPECT_EQ(stop->where.rfind("src/report.cpp:", 0), 0u) << stop->where;
}

}  // namespace
