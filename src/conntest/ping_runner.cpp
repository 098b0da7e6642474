// The ping runner: the threads that repeat the SOAP test exchange, their counts and
// averages in the trace log, and the box that stops them.
#include "conntest/ping_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "conntest/connection_test_exchange.h"
#include "http/core_services.h"
#include "platform/platform.h"
#include "shell/trace_log.h"

namespace gw::conntest {

namespace {

// A report line is written after this many exchanges.
constexpr int kReportEvery = 101;

// What one ping thread needs, handed to it as one value when it starts.
struct PingJob {
  std::string webPath;
  std::string user;      // at most 259 bytes, as the runner keeps them
  std::string password;
  int sizeData = 0;
  int retDataSize = 0;
  PingObserver* observer = nullptr;  // null: none
};

std::atomic<int> g_pingRunning{0};
std::atomic<int> g_activePingThreads{0};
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
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "Ping succeeded %d times, average time %d",
                          count, static_cast<int>(durationSum / static_cast<std::uint64_t>(count)));
}

// The runner has already counted this thread in, so that a stop that comes before the
// thread gets going still waits for it.
void PingThread(const PingJob& job) {
  {
    ConnectionTest test;
    test.SetSizes(job.sizeData, job.retDataSize);
    test.SetWebPath(job.webPath.c_str());
    test.SetCredentials(job.user.c_str(), job.password.c_str());
    int successes = 0;
    std::uint64_t durationSum = 0;
    while (g_pingRunning.load() != 0) {
      const std::uint64_t start = platform::TickCountMs();
      const std::uint64_t startUs = platform::TickCountUs();
      const bool tookPlace = test.RunTest();
      const std::uint64_t elapsed = platform::TickCountMs() - start;
      if (job.observer != nullptr) {
        job.observer->ExchangeDone(test.GetFailure(), platform::TickCountUs() - startUs);
      }
      if (tookPlace) {
        durationSum += elapsed;
        if (++successes >= kReportEvery) {
          ReportSuccesses(successes, durationSum);
          successes = 0;
          durationSum = 0;
        }
      } else {
        shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s", "Ping failed");
      }
    }
    if (successes > 0) ReportSuccesses(successes, durationSum);
  }  // the test closes its connection before the thread counts itself out
  ThreadEnded();
}

// The text as a field of platform::kPathSize bytes holds it.
std::string Bounded(const char* text) {
  char field[platform::kPathSize];
  platform::CopyBounded(field, text);
  return field;
}

void RunPing(const PingJob& job, int threadCount) {
  g_pingRunning = 1;

  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "Ping %d threads sending %d bytes and recieving %d bytes at web path %s",
                          threadCount, job.sizeData, job.retDataSize, job.webPath.c_str());
  PingObserver* const observer = job.observer;
  // Ctrl-C and SIGTERM end the test as OK does; the threads started here never take them,
  // so they reach the box's wait.
  const platform::StopSignalCatcher stopSignals;
  {
    const platform::StopSignalsHeldBack heldBack;
    if (observer != nullptr) observer->Started();
    for (int i = 0; i < threadCount; ++i) {
      g_activePingThreads.fetch_add(1);
      try {
        std::thread(PingThread, job).detach();
      } catch (const std::system_error&) {
        g_activePingThreads.fetch_sub(1);
        shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s", "Could not create thread");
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

void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads, PingObserver* observer) {
  RunPing(PingJob{http::kTestServicePath, "", "", maxSizeIn, maxReturnSize, observer}, numThreads);
}

void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads, PingObserver* observer) {
  RunPing(PingJob{http::kCertificateServicePath, Bounded(userName != nullptr ? userName : ""),
                  Bounded(password != nullptr ? password : ""), maxSizeIn, maxReturnSize, observer},
          numThreads);
}

int ActivePingThreads() { return g_activePingThreads.load(); }

bool WaitForPingThreads(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(Ending().mutex);
  return Ending().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [] { return g_activePingThreads.load() < 1; });
}

}  // namespace gw::conntest
