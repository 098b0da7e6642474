// What the Working dialog does: two worker threads, one rendering the diagnostic file of
// the test while the relay writes it and then showing the verdict, one reading the test's
// answer. They talk to the dialog only through a WorkingView.
#pragma once

#include <memory>
#include <string>

class ConnectionTest;
class ResourceModule;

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
  virtual bool WaitForFile(ConnectionTest& test) = 0;
  // True with the whole rendered text when the file grew since the last call.
  virtual bool Render(ConnectionTest& test, std::string& text) = 0;
  // True while the relay still writes the file.
  virtual bool IsBusy(ConnectionTest& test) = 0;
  virtual bool Delete(ConnectionTest& test) = 0;
};

// Pause between two renderings while the relay writes.
inline constexpr unsigned kRenderPauseMs = 500;

// The renderer's whole run: wait for the file, enable Close, render every pause while the
// file is busy and once more, then the verdict of the test's result (108 or 109).
void RunRenderer(ConnectionTest& test, WorkingDiagnostics& diagnostics, WorkingView& view,
                 const ResourceModule& resources);

// The answer reader: reads and checks the answer when the request went out.
void RunAnswerReader(ConnectionTest& test);

// Disables Close and starts the renderer, then the answer reader, as detached threads
// that keep `view` and `diagnostics` alive. False when either could not be started; Close
// is then enabled again (the answer is never read when the renderer could not start).
bool StartWorkingThreads(ConnectionTest& test, std::shared_ptr<WorkingDiagnostics> diagnostics,
                         std::shared_ptr<WorkingView> view, const ResourceModule& resources);

// Waits until every worker started above has ended (the program does before it exits,
// so that no worker outlives the objects it uses).
void WaitForWorkingThreads();
