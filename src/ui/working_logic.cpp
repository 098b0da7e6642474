// The Working dialog's logic: the rendering and the test-result worker threads.
#include "ui/working_logic.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "conntest/test_exchange.h"
#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace {

constexpr int kVerdictSize = 260;  // at most 259 bytes

std::mutex g_workersLock;
std::condition_variable g_workersEnded;
int g_workers = 0;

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

void ShowRendered(ConnectionTest& test, WorkingDiagnostics& diagnostics, WorkingView& view) {
  std::string text;
  if (diagnostics.Render(test, text)) view.SetText(text.c_str());
}

}  // namespace

void RunRenderer(ConnectionTest& test, WorkingDiagnostics& diagnostics, WorkingView& view,
                 const ResourceModule& resources) {
  diagnostics.WaitForFile(test);
  view.EnableClose(true);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(kRenderPauseMs));
    ShowRendered(test, diagnostics, view);
  } while (diagnostics.IsBusy(test));
  ShowRendered(test, diagnostics, view);
  char verdict[kVerdictSize];
  LoadResourceString(resources, test.GetResult() != 0 ? IDS_SUCCESS : IDS_FAILURE, verdict,
                     kVerdictSize);
  view.SetLabel(verdict);
}

void RunAnswerReader(ConnectionTest& test) {
  if (test.GetResult() != 0) test.ReadTestResponse();
}

bool StartWorkingThreads(ConnectionTest& test, std::shared_ptr<WorkingDiagnostics> diagnostics,
                         std::shared_ptr<WorkingView> view, const ResourceModule& resources) {
  // Close goes off before the renderer can turn it on again, never after.
  view->EnableClose(false);
  const bool started = StartDetached([&test, diagnostics, view, &resources] {
    RunRenderer(test, *diagnostics, *view, resources);
  }) && StartDetached([&test] { RunAnswerReader(test); });
  if (!started) view->EnableClose(true);
  return started;
}

void WaitForWorkingThreads() {
  std::unique_lock<std::mutex> lock(g_workersLock);
  g_workersEnded.wait(lock, [] { return g_workers == 0; });
}
