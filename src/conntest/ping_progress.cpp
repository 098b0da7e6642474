// The ping test's progress line and summary.
#include "conntest/ping_progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/clock.h"

// The destructor stops and joins the refresher thread first, so that no refresh can run on a
// PingProgress that is already being destroyed.
PingProgress::PingProgress(LiveLine& line, Writer summary)
    : line_(line), summary_(std::move(summary)) {}

PingProgress::~PingProgress() { StopRefreshing(); }

void PingProgress::Started() {
  // The rate's baseline is the start tick and zero exchanges, so the first refresh measures its
  // rate from Started.
  lastTick_ = platform::TickCountMs();
  lastExchanges_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the lock, so that a refresher started again after an earlier stop does not end
    // at its first wait.
    stopping_ = false;
  }
  refresher_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns false when 500 ms pass with stopping_ still false, which runs one refresh;
    // it returns true as soon as a stop is set and notified, which ends the thread.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(kRefreshMs),
                           [this] { return stopping_; })) {
      // The mutex is released while the line is drawn, so that StopRefreshing can set stopping_
      // without waiting for a refresh to finish.
      lock.unlock();
      Refresh();
      lock.lock();
    }
  });
}

void PingProgress::ExchangeDone(TestFailure failure, std::uint64_t milliseconds) {
  statistics_.Record(failure, milliseconds);
}

void PingProgress::Refresh() {
  const PingCounts counts = statistics_.Counts();
  const std::uint64_t now = platform::TickCountMs();
  const std::uint64_t elapsed = now - lastTick_;
  // Example: 155 more exchanges in 500 ms gives 155 * 1000 / 500 = 310.0 per second; an elapsed
  // time of 0 shows 0.0.
  const double rate = elapsed > 0 ? static_cast<double>(counts.exchanges - lastExchanges_) *
                                        1000.0 / static_cast<double>(elapsed)
                                  : 0.0;
  lastTick_ = now;
  lastExchanges_ = counts.exchanges;
  char text[128];
  std::snprintf(text, sizeof text, "exchanges %llu, failures %llu, %.1f per second",
                static_cast<unsigned long long>(counts.exchanges),
                static_cast<unsigned long long>(counts.Failures()), rate);
  line_.Show(text);
}

void PingProgress::Stopped() {
  // The refresher is joined before the line ends, so that no refresh can redraw the line after it
  // has ended.
  StopRefreshing();
  line_.End();
  summary_(statistics_.Summary());
}

void PingProgress::StopRefreshing() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (refresher_.joinable()) refresher_.join();
}
