// Tests of the Working dialog's logic and its worker threads.
#include "ui/working_logic.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "conntest/test_exchange.h"
#include "shell/resource_module.h"

namespace {

// A diagnostic file that is busy for a given number of checks and grows by one line at
// each rendering while busy; it records the order of the calls.
class ScriptedDiagnostics : public WorkingDiagnostics {
 public:
  explicit ScriptedDiagnostics(int busyChecks, bool appears = true)
      : busyChecks_(busyChecks), appears_(appears) {}
  bool WaitForFile(ConnectionTest&) override {
    calls.push_back("wait");
    return appears_;
  }
  bool Render(ConnectionTest&, std::string& text) override {
    calls.push_back("render");
    if (!appears_ || rendered_ > busyChecks_) return false;
    ++rendered_;
    text = "line " + std::to_string(rendered_);
    return true;
  }
  bool IsBusy(ConnectionTest&) override {
    calls.push_back("busy");
    return checks_++ < busyChecks_;
  }
  bool Delete(ConnectionTest&) override { return true; }
  std::vector<std::string> calls;

 private:
  int busyChecks_;
  bool appears_;
  int checks_ = 0;
  int rendered_ = 0;
};

class RecordedView : public WorkingView {
 public:
  void SetText(const char* text) override { Record("text " + std::string(text)); }
  void SetLabel(const char* text) override { Record("label " + std::string(text)); }
  void EnableClose(bool enabled) override { Record(enabled ? "close on" : "close off"); }
  std::vector<std::string> Events() {
    const std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }

 private:
  void Record(std::string event) {
    const std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(std::move(event));
  }
  std::mutex lock_;
  std::vector<std::string> events_;
};

TEST(RunRendererTest, RendersWhileBusyThenOnceMoreThenTheVerdict) {
  ConnectionTest test;  // no request went out: result 0
  ScriptedDiagnostics diagnostics(2);
  RecordedView view;
  RunRenderer(test, diagnostics, view, ProgramResourceModule());
  EXPECT_EQ(diagnostics.calls, (std::vector<std::string>{"wait", "render", "busy", "render",
                                                         "busy", "render", "busy", "render"}));
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"close on", "text line 1", "text line 2",
                                                     "text line 3", "label Failure"}));
}

TEST(RunRendererTest, NoFileLeavesTheTextEmptyAndStillGivesTheVerdict) {
  ConnectionTest test;
  ScriptedDiagnostics diagnostics(0, false);
  RecordedView view;
  RunRenderer(test, diagnostics, view, ProgramResourceModule());
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"close on", "label Failure"}));
}

TEST(StartWorkingThreadsTest, CloseIsOffBeforeTheRendererTurnsItOn) {
  ConnectionTest test;
  auto view = std::make_shared<RecordedView>();
  ASSERT_TRUE(StartWorkingThreads(test, std::make_shared<ScriptedDiagnostics>(0), view,
                                  ProgramResourceModule()));
  WaitForWorkingThreads();
  EXPECT_EQ(view->Events(),
            (std::vector<std::string>{"close off", "close on", "text line 1", "label Failure"}));
}

}  // namespace
