// The ping runner: the threads that repeat the SOAP test exchange, their counts and
// averages in the trace log, and the box that stops them.
#include "conntest/ping_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "conntest/connection_test_exchange.h"
#include "http/core_services.h"
#include "platform/platform.h"
#include "shell/trace_log.h"

namespace {

// A report line is written after this many exchanges.
constexpr int kReportEvery = 101;

// Written by the runner before its threads start, read by them afterwards.
char g_pingWebPath[platform::kPathSize];
char g_pingUser[platform::kPathSize];
char g_pingPassword[platform::kPathSize];
int g_pingSizeData;
int g_pingRetDataSize;

std::atomic<int> g_pingRunning{0};
std::atomic<int> g_activePingThreads{0};
std::atomic<PingObserver*> g_pingObserver{nullptr};
// After OK the runner pauses while threads are active, at most this often (20 seconds).
constexpr int kStopPauses = 40;
constexpr unsigned kStopPauseMs = 500;

// Lets a waiter wake as soon as the last thread counts itself out. Never destroyed:
// threads the runner gave up on may still count themselves out while the process exits.
struct ThreadsEnding {
  std::mutex mutex;
  std::condition_variable ended;
};
ThreadsEnding& Ending() {
  static ThreadsEnding* const ending = new ThreadsEnding;
  return *ending;
}

void ThreadEnded() {
  // Notified under the lock, so that a waiter who sees the count reach 0 can never find
  // this thread still inside the notification.
  std::lock_guard<std::mutex> lock(Ending().mutex);
  g_activePingThreads.fetch_sub(1);
  Ending().ended.notify_all();
}


void ReportSuccesses(int count, std::uint64_t durationSum) {
  TraceLog::Printf(LOG_STAMPED_LINE, "Ping succeeded %d times, average time %d", count,
                   static_cast<int>(durationSum / static_cast<std::uint64_t>(count)));
}

// The runner has already counted this thread in, so that a stop that comes before the
// thread gets going still waits for it.
void PingThread() {
  {
    ConnectionTest test;
    test.SetSizes(g_pingSizeData, g_pingRetDataSize);
    test.SetWebPath(g_pingWebPath);
    test.SetCredentials(g_pingUser, g_pingPassword);
    int successes = 0;
    std::uint64_t durationSum = 0;
    while (g_pingRunning.load() != 0) {
      const std::uint64_t start = platform::TickCountMs();
      const std::uint64_t startUs = platform::TickCountUs();
      const bool tookPlace = test.RunTest();
      const std::uint64_t elapsed = platform::TickCountMs() - start;
      if (PingObserver* observer = g_pingObserver.load()) {
        observer->ExchangeDone(test.GetFailure(), platform::TickCountUs() - startUs);
      }
      if (tookPlace) {
        durationSum += elapsed;
        if (++successes >= kReportEvery) {
          ReportSuccesses(successes, durationSum);
          successes = 0;
          durationSum = 0;
        }
      } else {
        TraceLog::Printf(LOG_STAMPED_LINE, "%s", "Ping failed");
      }
    }
    if (successes > 0) ReportSuccesses(successes, durationSum);
  }  // the test closes its connection before the thread counts itself out
  ThreadEnded();
}

void RunPing(const char* webPath, const char* user, const char* password, int sizeData,
             int retDataSize, int threadCount) {
  platform::CopyBounded(g_pingWebPath, webPath);
  platform::CopyBounded(g_pingUser, user);
  platform::CopyBounded(g_pingPassword, password);
  g_pingSizeData = sizeData;
  g_pingRetDataSize = retDataSize;
  g_pingRunning = 1;

  TraceLog::Printf(LOG_STAMPED_LINE,
                   "Ping %d threads sending %d bytes and recieving %d bytes at web path %s",
                   threadCount, sizeData, retDataSize, g_pingWebPath);
  PingObserver* const observer = g_pingObserver.load();
  // Ctrl-C and SIGTERM end the test as OK does; the threads started here never take them,
  // so they reach the box's wait.
  const platform::StopSignalCatcher stopSignals;
  {
    const platform::StopSignalsHeldBack heldBack;
    if (observer != nullptr) observer->Started();
    for (int i = 0; i < threadCount; ++i) {
      g_activePingThreads.fetch_add(1);
      try {
        std::thread(PingThread).detach();
      } catch (const std::system_error&) {
        g_activePingThreads.fetch_sub(1);
        TraceLog::Printf(LOG_STAMPED_LINE, "%s", "Could not create thread");
      }
    }
  }

  if (!stopSignals.Caught()) {
    platform::ShowMessageBox("Gatewright", "Test in progress.  Press OK to stop.");
  }

  g_pingRunning = 0;
  for (int pause = 0; pause < kStopPauses && g_activePingThreads.load() >= 1; ++pause) {
    platform::SleepMs(kStopPauseMs);
  }
  if (observer != nullptr) observer->Stopped();
}

}  // namespace

void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads) {
  RunPing(kTestServicePath, "", "", maxSizeIn, maxReturnSize, numThreads);
}

void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads) {
  RunPing(kCertificateServicePath, userName != nullptr ? userName : "",
          password != nullptr ? password : "", maxSizeIn, maxReturnSize, numThreads);
}

void SetPingObserver(PingObserver* observer) { g_pingObserver = observer; }

int ActivePingThreads() { return g_activePingThreads.load(); }

bool WaitForPingThreads(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(Ending().mutex);
  return Ending().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [] { return g_activePingThreads.load() < 1; });
}
