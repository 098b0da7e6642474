// The ping test shown on a terminal: one progress line, refreshed about twice a second,
// with the exchanges done, the failures and the current rate; and a summary when it stops.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "conntest/ping_runner.h"
#include "conntest/ping_statistics.h"
#include "shell/live_line.h"

class PingProgress : public PingObserver {
 public:
  using Writer = std::function<void(std::string_view text)>;
  static constexpr unsigned kRefreshMs = 500;

  // Shows the progress on `line` and writes the summary through `summary`.
  PingProgress(LiveLine& line, Writer summary);
  ~PingProgress() override;

  void Started() override;
  void ExchangeDone(TestFailure failure, std::uint64_t milliseconds) override;
  // Ends the progress line and writes the summary.
  void Stopped() override;

  // Shows the line now: "exchanges 1234, failures 5, 310.5 per second", the rate over the
  // time since the previous refresh (the tick counter's).
  void Refresh();

 private:
  void StopRefreshing();

  LiveLine& line_;
  Writer summary_;
  PingStatistics statistics_;
  std::uint64_t lastTick_ = 0;
  std::uint64_t lastExchanges_ = 0;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread refresher_;
};
