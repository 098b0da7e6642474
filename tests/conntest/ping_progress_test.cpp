// Tests of the ping test's progress line and summary: the line's counts and rate over the
// tick counter (set through the clock seam), its refresh while the test runs, and the
// summary when it stops.
#include "conntest/ping_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/unix/system_calls.h"

namespace {

constexpr int kGuardMs = 10000;

std::uint64_t g_tickMs = 0;
int ScriptedClock(clockid_t, struct timespec* time) {
  time->tv_sec = static_cast<time_t>(g_tickMs / 1000);
  time->tv_nsec = static_cast<long>(g_tickMs % 1000) * 1000000L;
  return 0;
}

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

TEST(PingProgress, LineCountsExchangesFailuresAndTheRateSinceTheLastRefresh) {
  Written line;
  Written summary;
  LiveLine liveLine([&line](std::string_view bytes) { line.Add(bytes); });
  PingProgress progress(liveLine, [&summary](std::string_view text) { summary.Add(text); });
  platform::SystemCallOverride clock(platform::g_systemCalls.clock_gettime, &ScriptedClock);

  g_tickMs = 0;
  progress.Refresh();
  for (int i = 0; i < 5; ++i) progress.ExchangeDone(TestFailure::None, 4);
  g_tickMs = 1000;
  progress.Refresh();
  progress.ExchangeDone(TestFailure::Refused, 0);
  progress.ExchangeDone(TestFailure::None, 6);
  g_tickMs = 1500;
  progress.Refresh();
  progress.Refresh();  // no time has passed: no rate to speak of

  EXPECT_EQ(line.Text(),
            "\rexchanges 0, failures 0, 0.0 per second\x1b[K"
            "\rexchanges 5, failures 0, 5.0 per second\x1b[K"
            "\rexchanges 7, failures 1, 4.0 per second\x1b[K"
            "\rexchanges 7, failures 1, 0.0 per second\x1b[K");
  EXPECT_EQ(summary.Text(), "");
}

TEST(PingProgress, RefreshesWhileRunningThenEndsTheLineAndWritesTheSummary) {
  Written line;
  Written summary;
  LiveLine liveLine([&line](std::string_view bytes) { line.Add(bytes); });
  PingProgress progress(liveLine, [&summary](std::string_view text) { summary.Add(text); });

  progress.Started();
  progress.ExchangeDone(TestFailure::None, 12);
  progress.ExchangeDone(TestFailure::WrongSize, 30);
  EXPECT_TRUE(line.WaitFor("\rexchanges 2, failures 1, "));
  progress.Stopped();

  const std::string shown = line.Text();
  EXPECT_TRUE(shown.ends_with("\x1b[K\n")) << shown;
  EXPECT_EQ(summary.Text(),
            "exchanges: 2\n"
            "failures: 1 (refused 0, timed out 0, bad answer 0, wrong size 1)\n"
            "exchange time: min 12 ms, median 12 ms, 95th percentile 30 ms, max 30 ms\n");
}

}  // namespace
