// The ping test's counts and exchange-time histogram.
#include "conntest/ping_statistics.h"

#include <algorithm>
#include <cstdio>

namespace gw::conntest {

namespace {

// Each range of buckets: where it starts, how wide one bucket is, how many buckets.
struct BucketRange {
  std::uint64_t start;
  std::uint64_t width;
  std::size_t count;
};
// Each range starts where the previous one ends: 0 + 1 * 1000 = 1000, then 1000 + 10 * 900 =
// 10000, and so on up to 100000000 + 1000000 * 900 = 1000000000, which is kOverflowStart. That
// makes 1000 + 6 * 900 = 6400 buckets, plus one overflow bucket, matching kBuckets.
constexpr BucketRange kRanges[] = {{0, 1, 1000},          {1000, 10, 900},
                                   {10000, 100, 900},     {100000, 1000, 900},
                                   {1000000, 10000, 900}, {10000000, 100000, 900},
                                   {100000000, 1000000, 900}};
constexpr std::uint64_t kOverflowStart = 1000000000;

std::string Number(std::uint64_t value) { return std::to_string(value); }

// The value with `decimals` places after the point.
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Milliseconds(std::uint64_t microseconds) {
  return Fixed(static_cast<double>(microseconds) / 1000.0, 2) + " ms";
}

}  // namespace

std::size_t ExchangeTimeHistogram::BucketOf(std::uint64_t microseconds) {
  std::size_t first = 0;
  for (const BucketRange& range : kRanges) {
    if (microseconds < range.start + range.width * range.count) {
      // Example: 2345 us is past the first range's end of 1000 but below 10000, so its bucket is
      // 1000 + (2345 - 1000) / 10 = 1000 + 134 = 1134.
      return first + static_cast<std::size_t>((microseconds - range.start) / range.width);
    }
    first += range.count;
  }
  // Here first is 6400, the last index of buckets_.
  return first;  // the overflow bucket
}

std::uint64_t ExchangeTimeHistogram::BucketStart(std::size_t bucket) {
  for (const BucketRange& range : kRanges) {
    // This is the inverse of BucketOf: for bucket 1134, subtracting the first range's 1000 leaves
    // 134, which gives 1000 + 10 * 134 = 2340.
    if (bucket < range.count) return range.start + range.width * bucket;
    bucket -= range.count;
  }
  return kOverflowStart;
}

void ExchangeTimeHistogram::Add(std::uint64_t microseconds) {
  ++buckets_[BucketOf(microseconds)];
  // The first time added sets both extremes; otherwise minimum_ would keep its initial 0.
  minimum_ = count_ == 0 ? microseconds : std::min(minimum_, microseconds);
  maximum_ = count_ == 0 ? microseconds : std::max(maximum_, microseconds);
  ++count_;
}

std::uint64_t ExchangeTimeHistogram::Percentile(unsigned percent) const {
  if (count_ == 0) return 0;
  // Nearest rank, in whole numbers: ceil(percent * count / 100), at least 1.
  const std::uint64_t rank = std::max<std::uint64_t>(1, (percent * count_ + 99) / 100);
  if (rank >= count_) return maximum_;
  std::uint64_t seen = 0;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    seen += buckets_[bucket];
    // A bucket's start can lie below the smallest time in it: a minimum of 2345 falls in the
    // bucket starting at 2340, and the clamp reports 2345.
    if (seen >= rank) return std::clamp(BucketStart(bucket), minimum_, maximum_);
  }
  return maximum_;
}

void PingStatistics::Record(TestFailure failure, std::uint64_t microseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.exchanges;
  switch (failure) {
    case TestFailure::None:
      break;
    case TestFailure::Refused:
      ++counts_.refused;
      // Refused and unusable sizes return before times_.Add: they count as exchanges and failures,
      // but not in the distribution.
      return;
    case TestFailure::UnusableSizes:
      ++counts_.unusableSizes;
      return;
    case TestFailure::TimedOut:
      ++counts_.timedOut;
      // Timed out, bad answer and wrong size break out of the switch, so their times are added
      // like those of successes.
      break;
    case TestFailure::BadAnswer:
      ++counts_.badAnswer;
      break;
    case TestFailure::WrongSize:
      ++counts_.wrongSize;
      break;
  }
  times_.Add(microseconds);
}

PingCounts PingStatistics::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

PingReport PingStatistics::Report(double seconds) const {
  std::lock_guard<std::mutex> lock(mutex_);
  PingReport report;
  report.counts = counts_;
  report.seconds = seconds;
  // The rate is taken over the whole test; a duration of zero or less gives 0.
  report.rate = seconds > 0 ? static_cast<double>(counts_.exchanges) / seconds : 0.0;
  report.measured = times_.Count();
  report.minimumUs = times_.Minimum();
  report.medianUs = times_.Percentile(50);
  report.p95Us = times_.Percentile(95);
  report.maximumUs = times_.Maximum();
  return report;
}

std::string DescribePingReport(const PingReport& report) {
  const PingCounts& counts = report.counts;
  std::string text = "exchanges: " + Number(counts.exchanges) + " in " +
                     Fixed(report.seconds, 2) + " s, " + Fixed(report.rate, 1) + " per second\n";
  text += "failures: " + Number(counts.Failures()) + " (refused " + Number(counts.refused) +
          ", timed out " + Number(counts.timedOut) + ", bad answer " + Number(counts.badAnswer) +
          ", wrong size " + Number(counts.wrongSize) + ", unusable sizes " +
          Number(counts.unusableSizes) + ")\n";
  if (report.measured == 0) return text + "exchange time: none measured\n";
  text += "exchange time: min " + Milliseconds(report.minimumUs) + ", median " +
          Milliseconds(report.medianUs) + ", 95th percentile " + Milliseconds(report.p95Us) +
          ", max " + Milliseconds(report.maximumUs) + "\n";
  return text;
}

}  // namespace gw::conntest
