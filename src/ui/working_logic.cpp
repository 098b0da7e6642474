// The Working dialog's logic: the exchange and the rendering worker threads.
#include "ui/working_logic.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "platform/clock.h"
#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace gw::ui {

namespace {

constexpr int kVerdictSize = 260;  // at most 259 bytes

std::mutex g_workersLock;
std::condition_variable g_workersEnded;
int g_workers = 0;
// The tests whose workers may still run, for CancelWorkingThreads.
std::vector<std::weak_ptr<conntest::ConnectionTest>> g_tests;

// Counts one worker for its lifetime.
class WorkerCount {
 public:
  WorkerCount() {
    const std::lock_guard<std::mutex> guard(g_workersLock);
    ++g_workers;
  }
  ~WorkerCount() {
    const std::lock_guard<std::mutex> guard(g_workersLock);
    if (--g_workers == 0) g_workersEnded.notify_all();
  }
  WorkerCount(const WorkerCount&) = delete;
  WorkerCount& operator=(const WorkerCount&) = delete;
};

// Starts `work` on a detached thread; false when no thread could be made.
template <typename Work>
bool StartDetached(Work work) {
  try {
    auto count = std::make_shared<WorkerCount>();
    std::thread([count, work = std::move(work)]() mutable { work(); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Register(const std::shared_ptr<conntest::ConnectionTest>& test) {
  const std::lock_guard<std::mutex> guard(g_workersLock);
  std::erase_if(g_tests,
                [](const std::weak_ptr<conntest::ConnectionTest>& t) { return t.expired(); });
  g_tests.push_back(test);
}

void ShowRendered(conntest::ConnectionTest& test, WorkingDiagnostics& diagnostics,
                  WorkingView& view) {
  std::string text;
  if (diagnostics.Render(test, text)) view.SetText(text.c_str());
}

// What the two workers of one test share: the verdict goes up when the second ends, so
// that it is that of the answer, not of a result the reader has not yet set.
struct WorkingRun {
  std::shared_ptr<conntest::ConnectionTest> test;
  std::shared_ptr<WorkingDiagnostics> diagnostics;
  std::shared_ptr<WorkingView> view;
  const shell::ResourceModule& resources;
  std::mutex lock;
  int ended = 0;

  void EndWorker() {
    const std::lock_guard<std::mutex> guard(lock);
    if (++ended == 2 && !test->IsCancelled()) ShowVerdict(*test, *view, resources);
  }
};

}  // namespace

void RunExchange(conntest::ConnectionTest& test) {
  if (test.SendTestRequest()) test.ReadTestResponse();
}

void RunRenderer(conntest::ConnectionTest& test, WorkingDiagnostics& diagnostics,
                 WorkingView& view) {
  // The file is named after the connection's local port: it exists only once the request
  // went out.
  if (!test.WaitUntilSent(kSendWaitMs)) {
    view.EnableClose(true);
    if (!test.WaitUntilSent(std::numeric_limits<unsigned>::max())) return;
  }
  diagnostics.WaitForFile(test);
  view.EnableClose(true);
  do {
    platform::SleepMs(kRenderPauseMs);
    if (test.IsCancelled()) return;
    ShowRendered(test, diagnostics, view);
  } while (diagnostics.IsBusy(test));
  ShowRendered(test, diagnostics, view);
}

void ShowVerdict(const conntest::ConnectionTest& test, WorkingView& view,
                 const shell::ResourceModule& resources) {
  char verdict[kVerdictSize];
  LoadResourceString(resources, test.GetResult() != 0 ? IDS_SUCCESS : IDS_FAILURE, verdict,
                     kVerdictSize);
  view.SetLabel(verdict);
}

bool StartWorkingThreads(std::shared_ptr<conntest::ConnectionTest> test,
                         std::shared_ptr<WorkingDiagnostics> diagnostics,
                         std::shared_ptr<WorkingView> view,
                         const shell::ResourceModule& resources) {
  Register(test);
  const std::shared_ptr<WorkingRun> run(
      new WorkingRun{test, std::move(diagnostics), std::move(view), resources, {}, 0});
  // Close goes off before the renderer can turn it on again, never after.
  run->view->EnableClose(false);
  if (!StartDetached([run] {
        RunRenderer(*run->test, *run->diagnostics, *run->view);
        run->EndWorker();
      })) {
    run->view->EnableClose(true);
    return false;
  }
  if (!StartDetached([run] {
        RunExchange(*run->test);
        run->EndWorker();
      })) {
    run->test->Cancel();
    run->view->EnableClose(true);
    return false;
  }
  return true;
}

void CancelWorkingThreads() {
  std::vector<std::shared_ptr<conntest::ConnectionTest>> running;
  {
    const std::lock_guard<std::mutex> guard(g_workersLock);
    for (const std::weak_ptr<conntest::ConnectionTest>& test : g_tests) {
      if (auto alive = test.lock()) running.push_back(std::move(alive));
    }
    g_tests.clear();
  }
  // Outside the lock: the last reference may go here, and a test's end takes no lock of
  // ours, but a worker ending meanwhile does.
  for (const std::shared_ptr<conntest::ConnectionTest>& test : running) test->Cancel();
}

void WaitForWorkingThreads() {
  std::unique_lock<std::mutex> lock(g_workersLock);
  g_workersEnded.wait(lock, [] { return g_workers == 0; });
}

}  // namespace gw::ui
