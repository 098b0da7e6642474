// The ping test's counts and exchange-time histogram.
#include "conntest/ping_statistics.h"

#include <algorithm>

namespace {

// Each range of buckets: where it starts, how wide one bucket is, how many buckets.
struct BucketRange {
  std::uint64_t start;
  std::uint64_t width;
  std::size_t count;
};
constexpr BucketRange kRanges[] = {
    {0, 1, 1000}, {1000, 10, 900}, {10000, 100, 900}, {100000, 1000, 900}};
constexpr std::uint64_t kOverflowStart = 1000000;

std::string Number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::size_t ExchangeTimeHistogram::BucketOf(std::uint64_t milliseconds) {
  std::size_t first = 0;
  for (const BucketRange& range : kRanges) {
    if (milliseconds < range.start + range.width * range.count) {
      return first + static_cast<std::size_t>((milliseconds - range.start) / range.width);
    }
    first += range.count;
  }
  return first;  // the overflow bucket
}

std::uint64_t ExchangeTimeHistogram::BucketStart(std::size_t bucket) {
  for (const BucketRange& range : kRanges) {
    if (bucket < range.count) return range.start + range.width * bucket;
    bucket -= range.count;
  }
  return kOverflowStart;
}

void ExchangeTimeHistogram::Add(std::uint64_t milliseconds) {
  ++buckets_[BucketOf(milliseconds)];
  minimum_ = count_ == 0 ? milliseconds : std::min(minimum_, milliseconds);
  maximum_ = count_ == 0 ? milliseconds : std::max(maximum_, milliseconds);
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
    if (seen >= rank) return std::clamp(BucketStart(bucket), minimum_, maximum_);
  }
  return maximum_;
}

void PingStatistics::Record(TestFailure failure, std::uint64_t milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.exchanges;
  switch (failure) {
    case TestFailure::None:
      break;
    case TestFailure::Refused:
      ++counts_.refused;
      return;
    case TestFailure::TimedOut:
      ++counts_.timedOut;
      break;
    case TestFailure::BadAnswer:
      ++counts_.badAnswer;
      break;
    case TestFailure::WrongSize:
      ++counts_.wrongSize;
      break;
  }
  times_.Add(milliseconds);
}

PingCounts PingStatistics::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

std::string PingStatistics::Summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = "exchanges: " + Number(counts_.exchanges) + "\n";
  text += "failures: " + Number(counts_.Failures()) + " (refused " + Number(counts_.refused) +
          ", timed out " + Number(counts_.timedOut) + ", bad answer " + Number(counts_.badAnswer) +
          ", wrong size " + Number(counts_.wrongSize) + ")\n";
  if (times_.Count() == 0) return text + "exchange time: none measured\n";
  text += "exchange time: min " + Number(times_.Minimum()) + " ms, median " +
          Number(times_.Percentile(50)) + " ms, 95th percentile " + Number(times_.Percentile(95)) +
          " ms, max " + Number(times_.Maximum()) + " ms\n";
  return text;
}
