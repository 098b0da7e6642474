// What the ping test's exchanges came to: counts by outcome and the distribution of their
// times, in a histogram of fixed size, so that memory stays flat however long it runs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "conntest/connection_test_exchange.h"

namespace gw::conntest {

// Exchange times, in microseconds, are kept exactly up to 1 ms, to 10 us up to 10 ms, and
// so on to 1 s up to 1000 s; longer ones share one bucket. The minimum and maximum are
// exact.
class ExchangeTimeHistogram {
 public:
  void Add(std::uint64_t microseconds);
  std::uint64_t Count() const { return count_; }
  std::uint64_t Minimum() const { return minimum_; }
  std::uint64_t Maximum() const { return maximum_; }
  // The time below or at which `percent` of the exchanges lie (nearest rank: the
  // ceil(percent/100 * count)-th smallest), as the lower end of its bucket, kept within
  // the minimum and maximum; the last rank is the maximum itself. 0 when nothing was
  // added.
  std::uint64_t Percentile(unsigned percent) const;

  static std::size_t BucketOf(std::uint64_t microseconds);
  static std::uint64_t BucketStart(std::size_t bucket);
  static constexpr std::size_t kBuckets = 1000 + 6 * 900 + 1;

 private:
  std::array<std::uint64_t, kBuckets> buckets_{};
  std::uint64_t count_ = 0;
  std::uint64_t minimum_ = 0;
  std::uint64_t maximum_ = 0;
};

struct PingCounts {
  std::uint64_t exchanges = 0;
  std::uint64_t refused = 0;
  std::uint64_t timedOut = 0;
  std::uint64_t badAnswer = 0;
  std::uint64_t wrongSize = 0;
  std::uint64_t unusableSizes = 0;
  std::uint64_t Failures() const {
    return refused + timedOut + badAnswer + wrongSize + unusableSizes;
  }
};

// What a whole ping test came to.
struct PingReport {
  PingCounts counts;
  double seconds = 0;  // from the start of the test to its stop
  double rate = 0;     // exchanges per second over the whole test
  // Exchange times in microseconds, of the exchanges whose request went out; all 0 when
  // `measured` is 0.
  std::uint64_t measured = 0;
  std::uint64_t minimumUs = 0;
  std::uint64_t medianUs = 0;
  std::uint64_t p95Us = 0;
  std::uint64_t maximumUs = 0;
};

// The report for a person, one item a line: exchanges with duration and rate, failures by
// cause, exchange times in milliseconds to two decimals ("median 0.21 ms").
std::string DescribePingReport(const PingReport& report);

// Shared by all ping threads.
class PingStatistics {
 public:
  // One exchange: its outcome and its time in microseconds. The time of an exchange whose
  // request never went out (refused, unusable sizes) is not an exchange time and is left
  // out of the distribution.
  void Record(TestFailure failure, std::uint64_t microseconds);
  PingCounts Counts() const;
  // Counts and times of a test that ran for `seconds`.
  PingReport Report(double seconds) const;

 private:
  mutable std::mutex mutex_;
  PingCounts counts_;
  ExchangeTimeHistogram times_;
};

}  // namespace gw::conntest
