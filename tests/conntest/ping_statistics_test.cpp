// Tests of the ping test's statistics: the histogram's buckets and percentiles, counts by
// cause, and the summary for known exchange times.
#include "conntest/ping_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gw::conntest {

namespace {

// Times in microseconds: exact to 1 ms, then each decade in 900 buckets, to 1000 s.
TEST(ExchangeTimeHistogram, BucketsAreExactToOneMillisecondThenCoarser) {
  struct Case {
    std::uint64_t microseconds;
    std::uint64_t bucketStart;
  };
  const Case cases[] = {{0, 0},
                        {999, 999},
                        {1000, 1000},
                        {1009, 1000},
                        {9999, 9990},
                        {10000, 10000},
                        {10099, 10000},
                        {99999, 99900},
                        {100000, 100000},
                        {999999, 999000},
                        {1000000, 1000000},
                        {1009999, 1000000},
                        {99999999, 99900000},
                        {480123456, 480000000},
                        {999999999, 999000000},
                        {1000000000, 1000000000},
                        {UINT64_MAX, 1000000000}};
  for (const Case& c : cases) {
    const std::size_t bucket = ExchangeTimeHistogram::BucketOf(c.microseconds);
    EXPECT_LT(bucket, ExchangeTimeHistogram::kBuckets) << c.microseconds;
    EXPECT_EQ(ExchangeTimeHistogram::BucketStart(bucket), c.bucketStart) << c.microseconds;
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

TEST(PingStatistics, ReportCountsCausesAndTimesOfExchangesThatWentOut) {
  PingStatistics statistics;
  for (std::uint64_t ms = 1; ms <= 20; ++ms) statistics.Record(TestFailure::None, ms * 1000);
  statistics.Record(TestFailure::Refused, 900000);  // no exchange time: the request never left
  statistics.Record(TestFailure::UnusableSizes, 5);  // nor here
  statistics.Record(TestFailure::TimedOut, 40000);
  statistics.Record(TestFailure::BadAnswer, 3000);
  statistics.Record(TestFailure::WrongSize, 7000);
  statistics.Record(TestFailure::WrongSize, 8000);

  const PingReport report = statistics.Report(2.5);
  EXPECT_EQ(report.counts.exchanges, 26u);
  EXPECT_EQ(report.counts.Failures(), 6u);
  EXPECT_EQ(report.counts.unusableSizes, 1u);
  EXPECT_DOUBLE_EQ(report.rate, 26 / 2.5);
  // Times: 1..20, 40, 3, 7, 8 ms (24 of them): the median is the 12th smallest (1 2 3 3 4 5
  // 6 7 7 8 8 9), the 95th percentile the 23rd.
  EXPECT_EQ(report.measured, 24u);
  EXPECT_EQ(DescribePingReport(report),
            "exchanges: 26 in 2.50 s, 10.4 per second\n"
            "failures: 6 (refused 1, timed out 1, bad answer 1, wrong size 2, unusable sizes 1)\n"
            "exchange time: min 1.00 ms, median 9.00 ms, 95th percentile 20.00 ms, "
            "max 40.00 ms\n");
}

// Exchanges on loopback take a fraction of a millisecond: their times keep it.
TEST(PingStatistics, TimesBelowAMillisecondKeepTheirFraction) {
  PingStatistics statistics;
  for (std::uint64_t us : {180, 210, 215, 230, 990}) statistics.Record(TestFailure::None, us);
  const std::string text = DescribePingReport(statistics.Report(1.0));
  EXPECT_NE(text.find("min 0.18 ms, median 0.21 ms, 95th percentile 0.99 ms, max 0.99 ms"),
            std::string::npos)
      << text;
}

TEST(PingStatistics, ReportWithoutMeasuredTimes) {
  PingStatistics statistics;
  EXPECT_EQ(DescribePingReport(statistics.Report(0)),
            "exchanges: 0 in 0.00 s, 0.0 per second\n"
            "failures: 0 (refused 0, timed out 0, bad answer 0, wrong size 0, unusable sizes 0)\n"
            "exchange time: none measured\n");
  statistics.Record(TestFailure::Refused, 0);
  EXPECT_EQ(DescribePingReport(statistics.Report(1)),
            "exchanges: 1 in 1.00 s, 1.0 per second\n"
            "failures: 1 (refused 1, timed out 0, bad answer 0, wrong size 0, unusable sizes 0)\n"
            "exchange time: none measured\n");
}

}  // namespace

}  // namespace gw::conntest
