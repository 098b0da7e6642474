// Tests of the ping test's statistics: the histogram's buckets and percentiles, counts by
// cause, and the summary for known exchange times.
#include "conntest/ping_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ExchangeTimeHistogram, BucketsAreExactToOneSecondThenCoarser) {
  struct Case {
    std::uint64_t milliseconds;
    std::uint64_t bucketStart;
  };
  const Case cases[] = {{0, 0},           {999, 999},         {1000, 1000},
                        {1009, 1000},     {9999, 9990},       {10000, 10000},
                        {10099, 10000},   {99999, 99900},     {100000, 100000},
                        {999999, 999000}, {1000000, 1000000}, {UINT64_MAX, 1000000}};
  for (const Case& c : cases) {
    const std::size_t bucket = ExchangeTimeHistogram::BucketOf(c.milliseconds);
    EXPECT_LT(bucket, ExchangeTimeHistogram::kBuckets) << c.milliseconds;
    EXPECT_EQ(ExchangeTimeHistogram::BucketStart(bucket), c.bucketStart) << c.milliseconds;
  }
}

TEST(ExchangeTimeHistogram, PercentilesByNearestRank) {
  ExchangeTimeHistogram times;
  EXPECT_EQ(times.Percentile(50), 0u);
  // 1 to 100 ms, in an order that is not sorted.
  for (std::uint64_t i = 0; i < 100; ++i) times.Add((i * 37) % 100 + 1);
  EXPECT_EQ(times.Count(), 100u);
  EXPECT_EQ(times.Minimum(), 1u);
  EXPECT_EQ(times.Maximum(), 100u);
  EXPECT_EQ(times.Percentile(50), 50u);
  EXPECT_EQ(times.Percentile(95), 95u);
  EXPECT_EQ(times.Percentile(100), 100u);
  EXPECT_EQ(times.Percentile(1), 1u);

  // One value: every percentile is it, even in a coarse bucket.
  ExchangeTimeHistogram one;
  one.Add(12345);
  EXPECT_EQ(one.Percentile(50), 12345u);
  EXPECT_EQ(one.Percentile(95), 12345u);
}

TEST(ExchangeTimeHistogram, LongTimesAreKeptToTheirBucketWithinMinimumAndMaximum) {
  ExchangeTimeHistogram times;
  for (int i = 0; i < 19; ++i) times.Add(5);
  times.Add(480123);  // an answer awaited for its whole 480 s
  EXPECT_EQ(times.Percentile(50), 5u);
  EXPECT_EQ(times.Percentile(95), 5u);
  EXPECT_EQ(times.Percentile(96), 480123u);  // the maximum, not its bucket's 480000
  EXPECT_EQ(times.Maximum(), 480123u);
}

TEST(PingStatistics, SummaryCountsCausesAndTimesOfExchangesThatWentOut) {
  PingStatistics statistics;
  for (std::uint64_t ms = 1; ms <= 20; ++ms) statistics.Record(TestFailure::None, ms);
  statistics.Record(TestFailure::Refused, 900);  // no exchange time: the request never left
  statistics.Record(TestFailure::TimedOut, 40);
  statistics.Record(TestFailure::BadAnswer, 3);
  statistics.Record(TestFailure::WrongSize, 7);
  statistics.Record(TestFailure::WrongSize, 8);

  const PingCounts counts = statistics.Counts();
  EXPECT_EQ(counts.exchanges, 25u);
  EXPECT_EQ(counts.Failures(), 5u);
  // Times: 1..20, 40, 3, 7, 8 (24 of them): the median is the 12th smallest (1 2 3 3 4 5
  // 6 7 7 8 8 9), the 95th percentile the 23rd.
  EXPECT_EQ(statistics.Summary(),
            "exchanges: 25\n"
            "failures: 5 (refused 1, timed out 1, bad answer 1, wrong size 2)\n"
            "exchange time: min 1 ms, median 9 ms, 95th percentile 20 ms, max 40 ms\n");
}

TEST(PingStatistics, SummaryWithoutMeasuredTimes) {
  PingStatistics statistics;
  EXPECT_EQ(statistics.Summary(),
            "exchanges: 0\nfailures: 0 (refused 0, timed out 0, bad answer 0, wrong size 0)\n"
            "exchange time: none measured\n");
  statistics.Record(TestFailure::Refused, 0);
  EXPECT_EQ(statistics.Summary(),
            "exchanges: 1\nfailures: 1 (refused 1, timed out 0, bad answer 0, wrong size 0)\n"
            "exchange time: none measured\n");
}

}  // namespace
