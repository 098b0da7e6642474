// Tests of the ping test's progress line and summary: the line's counts and rate over the
// tick counter (set through each system's clock call), its refresh while the test runs, and the
// summary when it stops.
#include "console/ping_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "console/scripted_ticks.h"

namespace gw::console {

namespace {

constexpr int kGuardMs = 10000;

// Collects what the line and the summary write, and lets a test wait for it.
class Written {
 public:
  void Add(std::string_view bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ += bytes;
    }
    changed_.notify_all();
  }
  bool WaitFor(std::string_view part) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs),
                             [&] { return text_.find(part) != std::string::npos; });
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

// Hands the report over as its text, for the tests to wait on.
PingProgress::Finisher WriteTo(Written& summary) {
  return [&summary](const conntest::PingReport& report) {
    summary.Add(conntest::DescribePingReport(report));
  };
}

TEST(PingProgress, LineCountsExchangesFailuresAndTheRateOverTheWholeRun) {
  Written line;
  Written summary;
  LiveLine liveLine([&line](std::string_view bytes) { line.Add(bytes); });
  PingProgress progress(liveLine, WriteTo(summary));
  ScriptedTicks ticks;

  // Not started, so no refresher runs beside the test: the run counts from tick 0.
  ticks.SetMs(0);
  progress.Refresh();  // no time has passed: no rate to speak of
  for (int i = 0; i < 5; ++i) progress.ExchangeDone(conntest::TestFailure::None, 4000);
  ticks.SetMs(1000);
  progress.Refresh();
  progress.ExchangeDone(conntest::TestFailure::Refused, 0);
  progress.ExchangeDone(conntest::TestFailure::None, 6000);
  ticks.SetMs(2000);
  progress.Refresh();  // 7 in 2 s, though only 2 in the last one
  ticks.SetMs(4000);
  progress.Refresh();
  progress.Stopped();

  EXPECT_EQ(line.Text(),
            "\rexchanges 0, failures 0, 0.0 per second\x1b[K"
            "\rexchanges 5, failures 0, 5.0 per second\x1b[K"
            "\rexchanges 7, failures 1, 3.5 per second\x1b[K"
            "\rexchanges 7, failures 1, 1.8 per second\x1b[K\n");
  EXPECT_TRUE(summary.Text().starts_with("exchanges: 7 in 4.00 s, 1.8 per second\n"))
      << summary.Text();
}

// Without a terminal nothing is shown and no refresher runs, but the report still comes.
TEST(PingProgress, WithoutALineStillHandsOverTheReport) {
  Written summary;
  LiveLine nowhere(LiveLine::Writer{});
  PingProgress progress(nowhere, WriteTo(summary));
  progress.Started();
  progress.ExchangeDone(conntest::TestFailure::None, 210);
  progress.Stopped();
  EXPECT_TRUE(summary.Text().starts_with("exchanges: 1 in ")) << summary.Text();
  EXPECT_NE(summary.Text().find("median 0.21 ms"), std::string::npos) << summary.Text();
}

TEST(PingProgress, RefreshesWhileRunningThenEndsTheLineAndWritesTheSummary) {
  Written line;
  Written summary;
  LiveLine liveLine([&line](std::string_view bytes) { line.Add(bytes); });
  PingProgress progress(liveLine, WriteTo(summary));

  progress.Started();
  progress.ExchangeDone(conntest::TestFailure::None, 12000);
  progress.ExchangeDone(conntest::TestFailure::WrongSize, 30000);
  EXPECT_TRUE(line.WaitFor("\rexchanges 2, failures 1, "));
  progress.Stopped();

  const std::string shown = line.Text();
  EXPECT_TRUE(shown.ends_with("\x1b[K\n")) << shown;
  const std::string report = summary.Text();
  EXPECT_TRUE(report.starts_with("exchanges: 2 in ")) << report;
  EXPECT_NE(report.find("failures: 1 (refused 0, timed out 0, bad answer 0, wrong size 1, "
                        "unusable sizes 0)\n"
                        "exchange time: min 12.00 ms, median 12.00 ms, 95th percentile 30.00 ms, "
                        "max 30.00 ms\n"),
            std::string::npos)
      << report;
}

}  // namespace

}  // namespace gw::console
