// The ping test's progress line and summary.
#include "console/ping_progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/clock.h"

namespace gw::console {

PingProgress::PingProgress(LiveLine& line, Finisher finished)
    : line_(line), finished_(std::move(finished)) {}

// This stops and joins a refresher that Stopped never stopped, so a joinable thread is never
// destroyed.
PingProgress::~PingProgress() { StopRefreshing(); }

void PingProgress::Started() {
  // The start is recorded even without a terminal, because the report in Stopped needs the
  // duration.
  startTickUs_ = platform::TickCountUs();
  if (!line_.Enabled()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is cleared before the thread starts, so a test started after an earlier Stopped gets a
    // working refresher.
    stopping_ = false;
  }
  refresher_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns true once stopping_ is set, which ends the loop; a 500 ms timeout returns
    // false and refreshes.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(kRefreshMs),
                           [this] { return stopping_; })) {
      // The lock is released during Refresh, so StopRefreshing can set stopping_ while a line is
      // being written.
      lock.unlock();
      Refresh();
      lock.lock();
    }
  });
}

void PingProgress::ExchangeDone(conntest::TestFailure failure, std::uint64_t microseconds) {
  statistics_.Record(failure, microseconds);
}

void PingProgress::Refresh() {
  const conntest::PingCounts counts = statistics_.Counts();
  const std::uint64_t elapsed = platform::TickCountUs() - startTickUs_;
  // For example, 1550 exchanges over 5,000,000 µs give 310.0 per second; zero elapsed time gives 0
  // rather than a division by zero.
  const double rate = elapsed > 0 ? static_cast<double>(counts.exchanges) * 1e6 /
                                        static_cast<double>(elapsed)
                                  : 0.0;
  char text[128];
  std::snprintf(text, sizeof text, "exchanges %llu, failures %llu, %.1f per second",
                static_cast<unsigned long long>(counts.exchanges),
                static_cast<unsigned long long>(counts.Failures()), rate);
  line_.Show(text);
}

void PingProgress::Stopped() {
  // The refresher is joined first, so no Refresh can Show after the line is ended.
  StopRefreshing();
  line_.End();
  const double seconds = static_cast<double>(platform::TickCountUs() - startTickUs_) / 1e6;
  finished_(statistics_.Report(seconds));
}

void PingProgress::StopRefreshing() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (refresher_.joinable()) refresher_.join();
}

}  // namespace gw::console
