// What the Working dialog does: two worker threads for the test of one press of Test, one
// sending the request and reading its answer, one rendering the diagnostic file of the
// test while the relay writes it; the verdict once both have ended. They talk to the
// dialog only through a WorkingView.
#pragma once

#include <memory>
#include <string>

namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest
namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

// The dialog as the workers see it. Calls come from worker threads; the window's view
// hands them to its own thread and drops them once the dialog is gone.
class WorkingView {
 public:
  virtual ~WorkingView() = default;
  virtual void SetText(const char* text) = 0;   // replaces the rendered text (1019)
  virtual void SetLabel(const char* text) = 0;  // the label above it (1022)
  virtual void EnableClose(bool enabled) = 0;   // Close (2)
};

// The diagnostic file of a test, as the dialog uses it.
class WorkingDiagnostics {
 public:
  virtual ~WorkingDiagnostics() = default;
  // Waits until the file has appeared and grown, at most about 10 seconds.
  virtual bool WaitForFile(conntest::ConnectionTest& test) = 0;
  // True with the whole rendered text when the file grew since the last call.
  virtual bool Render(conntest::ConnectionTest& test, std::string& text) = 0;
  // True while the relay still writes the file.
  virtual bool IsBusy(conntest::ConnectionTest& test) = 0;
  virtual bool Delete(conntest::ConnectionTest& test) = 0;
};

// Pause between two renderings while the relay writes.
inline constexpr unsigned kRenderPauseMs = 500;
// How long Close waits for the request to go out before it is enabled anyway, so that a
// relay that never takes the connection does not hold the dialog (closing then cancels
// the test: its request never went out, so there is nothing to show or to delete).
inline constexpr unsigned kSendWaitMs = 1000;

// The exchange: sends the request and, when it went out, reads and checks the answer.
void RunExchange(conntest::ConnectionTest& test);

// The renderer's whole run: wait for the request to go out (Close is enabled after
// kSendWaitMs if it has not), for the file, enable Close, render every pause while the
// file is busy and once more. Returns early when the test is cancelled.
void RunRenderer(conntest::ConnectionTest& test, WorkingDiagnostics& diagnostics,
                 WorkingView& view);

// The label after both workers ended: 108 when the test's result is non-zero, else 109.
void ShowVerdict(const conntest::ConnectionTest& test, WorkingView& view,
                 const shell::ResourceModule& resources);

// Disables Close and starts the renderer, then the exchange, as detached threads that
// keep `test`, `view` and `diagnostics` alive; the one that ends last shows the verdict.
// False when either could not be started; Close is then enabled again (and the test
// cancelled when the exchange could not start, so that the renderer ends).
bool StartWorkingThreads(std::shared_ptr<conntest::ConnectionTest> test,
                         std::shared_ptr<WorkingDiagnostics> diagnostics,
                         std::shared_ptr<WorkingView> view, const shell::ResourceModule& resources);

// Cancels the test of every worker still running: they end at once instead of waiting
// for an answer that may take minutes. For the program's exit.
void CancelWorkingThreads();

// Waits until every worker started above has ended (the program does before it exits,
// so that no worker outlives the objects it uses).
void WaitForWorkingThreads();

}  // namespace gw::ui
