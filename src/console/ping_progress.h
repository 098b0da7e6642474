// The ping test shown on a terminal: one progress line, refreshed about twice a second,
// with the exchanges done, the failures and the rate so far; and the whole test's report
// when it stops, whether or not there is a terminal.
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
#include "console/live_line.h"

namespace gw::console {

class PingProgress : public conntest::PingObserver {
 public:
  using Finisher = std::function<void(const conntest::PingReport& report)>;
  static constexpr unsigned kRefreshMs = 500;

  // Shows the progress on `line` (nothing when it is not enabled) and hands the report
  // to `finished` when the test stops.
  PingProgress(LiveLine& line, Finisher finished);
  ~PingProgress() override;

  void Started() override;
  void ExchangeDone(conntest::TestFailure failure, std::uint64_t microseconds) override;
  // Ends the progress line and hands over the report.
  void Stopped() override;

  // Shows the line now: "exchanges 1234, failures 5, 310.5 per second", the rate over the
  // whole test so far (the tick counter's).
  void Refresh();

 private:
  void StopRefreshing();

  LiveLine& line_;
  Finisher finished_;
  conntest::PingStatistics statistics_;
  std::uint64_t startTickUs_ = 0;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread refresher_;
};

}  // namespace gw::console
