// What the ping test's exchanges came to: counts by outcome and the distribution of their
// times, in a histogram of fixed size, so that memory stays flat however long it runs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "conntest/test_exchange.h"

// Exchange times are kept exactly up to 1 s, to 10 ms up to 10 s, to 100 ms up to 100 s
// and to 1 s up to 1000 s; longer ones share one bucket. The minimum and maximum are exact.
class ExchangeTimeHistogram {
 public:
  void Add(std::uint64_t milliseconds);
  std::uint64_t Count() const { return count_; }
  std::uint64_t Minimum() const { return minimum_; }
  std::uint64_t Maximum() const { return maximum_; }
  // The time below or at which `percent` of the exchanges lie (nearest rank: the
  // ceil(percent/100 * count)-th smallest), as the lower end of its bucket, kept within
  // the minimum and maximum; the last rank is the maximum itself. 0 when nothing was
  // added.
  std::uint64_t Percentile(unsigned percent) const;

  static std::size_t BucketOf(std::uint64_t milliseconds);
  static std::uint64_t BucketStart(std::size_t bucket);
  static constexpr std::size_t kBuckets = 1000 + 3 * 900 + 1;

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
  std::uint64_t Failures() const { return refused + timedOut + badAnswer + wrongSize; }
};

// Shared by all ping threads.
class PingStatistics {
 public:
  // One exchange: its outcome and its time. The time of an exchange whose request never
  // went out (refused) is not an exchange time and is left out of the distribution.
  void Record(TestFailure failure, std::uint64_t milliseconds);
  PingCounts Counts() const;
  // Exchanges, failures by cause and the times' minimum, median, 95th percentile and
  // maximum, one item a line.
  std::string Summary() const;

 private:
  mutable std::mutex mutex_;
  PingCounts counts_;
  ExchangeTimeHistogram times_;
};
