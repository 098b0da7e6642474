// Tests of the Working dialog's logic and its worker threads.
#include "ui/working_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "http/core_services.h"
#include "machine_relay.h"
#include "shell/resource_module.h"
#include "tools/relay_fixture.h"

namespace gw::ui {

namespace {

// A diagnostic file that is busy for a given number of checks and grows by one line at
// each rendering while busy; it records the order of the calls.
class ScriptedDiagnostics : public WorkingDiagnostics {
 public:
  explicit ScriptedDiagnostics(int busyChecks, bool appears = true)
      : busyChecks_(busyChecks), appears_(appears) {}
  bool WaitForFile(conntest::ConnectionTest&) override {
    calls.push_back("wait");
    return appears_;
  }
  bool Render(conntest::ConnectionTest&, std::string& text) override {
    calls.push_back("render");
    if (!appears_ || rendered_ > busyChecks_) return false;
    ++rendered_;
    text = "line " + std::to_string(rendered_);
    return true;
  }
  bool IsBusy(conntest::ConnectionTest&) override {
    calls.push_back("busy");
    return checks_++ < busyChecks_;
  }
  bool Delete(conntest::ConnectionTest&) override { return true; }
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

// A test whose send has ended: it had no sizes, so nothing went out and its result is 0.
std::shared_ptr<conntest::ConnectionTest> UnsentTest() {
  auto test = std::make_shared<conntest::ConnectionTest>();
  EXPECT_FALSE(test->SendTestRequest());
  return test;
}

TEST(RunRendererTest, RendersWhileBusyThenOnceMore) {
  const std::shared_ptr<conntest::ConnectionTest> test = UnsentTest();
  ScriptedDiagnostics diagnostics(2);
  RecordedView view;
  RunRenderer(*test, diagnostics, view);
  EXPECT_EQ(diagnostics.calls, (std::vector<std::string>{"wait", "render", "busy", "render",
                                                         "busy", "render", "busy", "render"}));
  EXPECT_EQ(view.Events(),
            (std::vector<std::string>{"close on", "text line 1", "text line 2", "text line 3"}));
}

TEST(RunRendererTest, NoFileLeavesTheTextEmpty) {
  const std::shared_ptr<conntest::ConnectionTest> test = UnsentTest();
  ScriptedDiagnostics diagnostics(0, false);
  RecordedView view;
  RunRenderer(*test, diagnostics, view);
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"close on"}));
}

TEST(RunRendererTest, ACancelledTestStopsTheRenderer) {
  const std::shared_ptr<conntest::ConnectionTest> test = UnsentTest();
  test->Cancel();
  ScriptedDiagnostics diagnostics(1000);  // busy for good
  RecordedView view;
  RunRenderer(*test, diagnostics, view);  // returns instead of rendering for good
  EXPECT_TRUE(diagnostics.calls.empty());
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"close on"}));
}

// The workers against the stand-in relay, in a machine whose registry names it as the
// core server.
class WorkingThreadsTest : public ::testing::Test {
 protected:
  void StartRelay(relay::Misbehaviour misbehaviour) {
    relay_ = std::make_unique<MachineRelay>(machine_, relayLog_.Log(), misbehaviour);
    ASSERT_TRUE(relay_->Get()) << relay_->Error();
  }
  static std::shared_ptr<conntest::ConnectionTest> WindowTest() {
    auto test = std::make_shared<conntest::ConnectionTest>();
    test->SetSizes(50, 50);
    test->SetWebPath(http::kTestServicePath);
    test->SetDiagnostic(1);
    return test;
  }

  test_support::FakeMachine machine_;
  relay::LogRecorder relayLog_;
  std::unique_ptr<MachineRelay> relay_;
};

TEST_F(WorkingThreadsTest, CloseIsOffBeforeTheRendererTurnsItOnAndTheVerdictComesLast) {
  StartRelay({});
  auto view = std::make_shared<RecordedView>();
  ASSERT_TRUE(StartWorkingThreads(WindowTest(), std::make_shared<ScriptedDiagnostics>(0), view,
                                  shell::ProgramResourceModule()));
  WaitForWorkingThreads();
  EXPECT_EQ(view->Events(),
            (std::vector<std::string>{"close off", "close on", "text line 1", "label Success"}));
}

// No diagnostic file, and the answer comes long after the renderer has ended: the
// verdict waits for it and is that of the answer.
TEST_F(WorkingThreadsTest, TheVerdictFollowsAnAnswerThatComesAfterTheRendererEnded) {
  StartRelay({relay::MisbehaviourKind::Slow, 2500});
  auto view = std::make_shared<RecordedView>();
  ASSERT_TRUE(StartWorkingThreads(WindowTest(), std::make_shared<ScriptedDiagnostics>(0, false),
                                  view, shell::ProgramResourceModule()));
  WaitForWorkingThreads();
  EXPECT_EQ(view->Events(), (std::vector<std::string>{"close off", "close on", "label Success"}));
}

// A relay that never answers: cancelling ends both workers at once instead of after the
// answer's wait of minutes.
TEST_F(WorkingThreadsTest, CancellingEndsWorkersThatWaitForASilentRelay) {
  StartRelay({relay::MisbehaviourKind::Silent, 0});
  auto view = std::make_shared<RecordedView>();
  auto diagnostics = std::make_shared<ScriptedDiagnostics>(1000000);  // busy for good
  std::weak_ptr<conntest::ConnectionTest> test;
  {
    std::shared_ptr<conntest::ConnectionTest> started = WindowTest();
    test = started;
    ASSERT_TRUE(StartWorkingThreads(started, diagnostics, view, shell::ProgramResourceModule()));
  }
  EXPECT_TRUE(relayLog_.WaitForLine("POST http://"));  // the request is out and waits
  CancelWorkingThreads();
  auto ended = std::async(std::launch::async, WaitForWorkingThreads);
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(test.expired());  // the workers let go of the test
  const std::vector<std::string> events = view->Events();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                           [](const std::string& e) { return e.starts_with("label"); }));
}

}  // namespace

}  // namespace gw::ui
