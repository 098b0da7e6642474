// The built program asked for its window: under a real X server (Xvfb) through the xcb
// platform its window appears and closes by the keyboard; without any display it says so
// in one line and ends with 0. On the desktop the usage box is a window as well. Against
// the stand-in relay that answers late or never, and a gateway that never takes the
// connection, the window stays usable and closing it ends the program at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "enrol/enrolment_fixture.h"
#include "machine_relay.h"
#include "support/child_program.h"
#include "support/fake_machine.h"
#include "support/unaccepting_listener.h"
#include "tools/relay_fixture.h"

namespace gw::ui {

namespace {

using test_support::ChildProgram;

constexpr int kGuardMs = 30000;  // reached only when something is broken
constexpr int kRepeatMs = 2000;  // a request the program has not answered by then is repeated

std::vector<std::string> ProgramEnvironment(const test_support::FakeMachine& machine,
                                            const std::string& display,
                                            const std::string& relay = "") {
  std::vector<std::string> environment{"GATEWRIGHT_SYSROOT=" + machine.Root(),
                                       "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + machine.Root()};
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  if (!relay.empty()) environment.push_back("GATEWRIGHT_RELAY=" + relay);
  return environment;
}

bool Any(const std::string&) { return true; }

TEST(WindowProgramTest, WithoutADisplayOneLineAndExitZero) {
  for (const char* display : {"", ":97"}) {  // none set; one that no server serves
    test_support::FakeMachine machine;
    ChildProgram program;
    ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM}, ProgramEnvironment(machine, display)));
    program.CloseInput();
    EXPECT_EQ(program.Wait(kGuardMs), 0) << display;
    const std::vector<std::string> errors = program.Lines(ChildProgram::Error);
    ASSERT_EQ(errors.size(), 1u) << display;
    EXPECT_NE(errors[0].find("no display"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("/r, /t and /h"), std::string::npos) << errors[0];
  }
}

// Runs a helper (xdotool, close_request) on `display` to its end: its exit status.
int RunOn(const std::string& display, const std::vector<std::string>& arguments,
          std::vector<std::string>* output = nullptr) {
  ChildProgram helper;
  if (!helper.Start(arguments, {"DISPLAY=" + display})) {
    ADD_FAILURE() << "cannot start " << arguments[0];
    return -1;
  }
  const int status = helper.Wait(kGuardMs);
  if (output != nullptr) *output = helper.Lines(ChildProgram::Output);
  return status;
}

// An X server of the test's own. Its display number is taken from a range far above the
// ones desktops and scripts use, and one that another server holds is passed over; the
// server reports its number once it accepts clients, and a client's first request is
// answered before the display counts as ready.
class OwnDisplay {
 public:
  OwnDisplay() {
    for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
      const int number = 600 + static_cast<int>((getpid() * 13 + attempt * 101) % 3000);
      auto server = std::make_unique<ChildProgram>();
      if (!server->Start({XVFB_PROGRAM, ":" + std::to_string(number), "-displayfd", "1",
                          "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                         {"PATH=/usr/bin:/bin"}) ||
          !server->WaitForLines(ChildProgram::Output, 1, kGuardMs, Any)) {
        continue;  // taken: the server ended without reporting
      }
      const std::string display = ":" + std::to_string(number);
      if (RunOn(display, {XDOTOOL_PROGRAM, "getdisplaygeometry"}) != 0) continue;
      server_ = std::move(server);
      name_ = display;
    }
  }
  ~OwnDisplay() {
    if (!server_) return;
    server_->Terminate();
    server_->Wait(kGuardMs);
  }
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProgram> server_;
  std::string name_;
};

// xdotool's ids of the visible windows named `title`, waited for until there are at
// least `count`; fewer, with a failure, when they did not appear.
std::vector<std::string> FindWindows(const std::string& display, const std::string& title,
                                     std::size_t count = 1, int timeoutMs = kGuardMs) {
  std::vector<std::string> found;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (found.size() < count && std::chrono::steady_clock::now() < end) {
    if (RunOn(display, {XDOTOOL_PROGRAM, "search", "--sync", "--onlyvisible", "--name",
                        "^" + title + "$"},
              &found) != 0) {
      found.clear();
    }
  }
  if (found.size() < count && timeoutMs == kGuardMs) {
    ADD_FAILURE() << found.size() << " of " << count << " windows \"" << title << "\" on "
                  << display;
  }
  return found;
}

std::string FindWindow(const std::string& display, const std::string& title) {
  const std::vector<std::string> found = FindWindows(display, title);
  return found.empty() ? "" : found[0];
}

// The window named `title` that is not `known`: a dialog over it. Empty when none came
// within `timeoutMs` (a failure only when that is the guard's time).
std::string FindOtherWindow(const std::string& display, const std::string& title,
                            const std::string& known, int timeoutMs = kGuardMs) {
  const std::vector<std::string> found = FindWindows(display, title, 2, timeoutMs);
  const auto other = std::find_if(found.begin(), found.end(),
                                  [&known](const std::string& id) { return id != known; });
  return other != found.end() ? *other : "";
}

// Presses `key` in the window until the program ends, and gives its exit status (-1 when
// it never ended). A window just mapped may not take keys yet, so a key that found no
// listener is pressed again. The window may be gone before the key's release arrives,
// which xdotool reports as an error of its own: only the program's end counts.
int PressKeyUntilEnded(const std::string& display, const std::string& window, const char* key,
                       ChildProgram& program) {
  for (int waited = 0; waited < kGuardMs; waited += kRepeatMs) {
    RunOn(display, {XDOTOOL_PROGRAM, "key", "--window", window, key});
    const int status = program.Wait(kRepeatMs);
    if (status != -1) return status;
  }
  return -1;
}

// Presses `key` in `window` until the window is gone (true), at most the guard's time.
bool PressKeyUntilGone(const std::string& display, const std::string& window, const char* key) {
  for (int waited = 0; waited < kGuardMs; waited += 500) {
    RunOn(display, {XDOTOOL_PROGRAM, "key", "--window", window, key});
    // Every visible window has some name; a search that found none failed.
    std::vector<std::string> visible;
    if (RunOn(display, {XDOTOOL_PROGRAM, "search", "--onlyvisible", "--name", "."}, &visible) == 0 &&
        !visible.empty() && std::find(visible.begin(), visible.end(), window) == visible.end()) {
      return true;
    }
    ChildProgram pause;  // half a second for the window to take the key
    pause.Start({"/bin/sleep", "0.5"}, {});
    pause.Wait(kGuardMs);
  }
  return false;
}

TEST(WindowProgramTest, WindowAndUsageBoxUnderXvfb) {
  const OwnDisplay display;
  ASSERT_FALSE(display.Name().empty());

  test_support::FakeMachine machine;
  ChildProgram program;
  ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM}, ProgramEnvironment(machine, display.Name())));

  const std::string window = FindWindow(display.Name(), "Corvane Gatehouse");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(PressKeyUntilEnded(display.Name(), window, "Escape", program), 0);

  ChildProgram usage;
  ASSERT_TRUE(usage.Start({GATEWRIGHT_PROGRAM, "/h"}, ProgramEnvironment(machine, display.Name())));
  const std::string box = FindWindow(display.Name(), "Gatewright");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(usage.Lines(ChildProgram::Output).empty());  // not on the terminal
  EXPECT_EQ(PressKeyUntilEnded(display.Name(), box, "Return", usage), 0);
}

// The program's window on a display of its own, in a machine whose agent and relay are
// the stand-in's (or a gateway's that never accepts).
class WindowAgainstRelayTest : public ::testing::Test {
 protected:
  void StartRelay(relay::Misbehaviour misbehaviour) {
    relay_ = std::make_unique<MachineRelay>(machine_, relayLog_.Log(), misbehaviour);
    ASSERT_TRUE(relay_->Get()) << relay_->Error();
    StartProgram(relay_->Get()->Address());
  }
  void StartProgram(const std::string& relay) {
    ASSERT_FALSE(display_.Name().empty());
    enrol::LayOutAgent(machine_, {.coreServer = relay});
    ASSERT_TRUE(program_.Start({GATEWRIGHT_PROGRAM},
                               ProgramEnvironment(machine_, display_.Name(), relay)));
    window_ = FindWindow(display_.Name(), "Corvane Gatehouse");
    ASSERT_FALSE(window_.empty());
  }
  // Keys from the tab control, where the focus is at start: Tab to the button, Return.
  void Press(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{XDOTOOL_PROGRAM, "key", "--window", window_};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    EXPECT_EQ(RunOn(display_.Name(), arguments), 0);
  }
  void PressTest() { Press({"Tab", "Tab", "Tab", "Tab", "Return"}); }

  // The window's close box: the program ends with 0 within the guard (not after the
  // minutes a test's answer or a request may still take). As with keys, a request that
  // came too early for the window to take it is made again.
  void CloseWindowAndExpectTheEnd() {
    int status = -1;
    for (int waited = 0; waited < kGuardMs && status == -1; waited += kRepeatMs) {
      RunOn(display_.Name(), {CLOSE_REQUEST_PROGRAM, window_});
      status = program_.Wait(kRepeatMs);
    }
    EXPECT_EQ(status, 0);
  }

  // Test, then Close in the Working dialog (Esc), then the window's close box.
  void TestThenClose() {
    PressTest();
    const std::string working = FindOtherWindow(display_.Name(), "Corvane Gatehouse", window_);
    ASSERT_FALSE(working.empty());
    EXPECT_TRUE(PressKeyUntilGone(display_.Name(), working, "Escape"));
    CloseWindowAndExpectTheEnd();
  }

  std::string Log() const {
    return machine_.ReadFile(std::string(enrol::kLogFolder) + "/gatewright.log");
  }

  OwnDisplay display_;
  test_support::FakeMachine machine_;
  relay::LogRecorder relayLog_;
  std::unique_ptr<MachineRelay> relay_;
  ChildProgram program_;
  std::string window_;
};

// The answer is awaited for minutes (480 s for a silent relay): closing does not wait.
TEST_F(WindowAgainstRelayTest, ClosingWhileATestAwaitsASilentRelayEndsTheProgram) {
  StartRelay({relay::MisbehaviourKind::Silent, 0});
  TestThenClose();
  EXPECT_TRUE(relayLog_.WaitForLine("POST http://"));
}

TEST_F(WindowAgainstRelayTest, ClosingWhileATestAwaitsASlowAnswerEndsTheProgram) {
  StartRelay({relay::MisbehaviourKind::Slow, 600000});
  TestThenClose();
}

// The request cannot go out for minutes: the Working dialog is there at once and can be
// closed, and so can the window.
TEST_F(WindowAgainstRelayTest, TestAgainstAGatewayThatNeverAcceptsStaysClosable) {
  const test_support::UnacceptingListener gateway;
  ASSERT_FALSE(gateway.Address().empty());
  StartProgram(gateway.Address());
  TestThenClose();
}

// Send waits for a relay that never answers; the close box asks whether to stop waiting,
// and OK ends the program, leaving no key and no request, as a failed request does.
TEST_F(WindowAgainstRelayTest, CloseBoxDuringSendAbandonsTheRequest) {
  StartRelay({relay::MisbehaviourKind::Silent, 0});
  Press({"Tab", "Tab", "Tab", "Return"});
  ASSERT_TRUE(relayLog_.WaitForLine("POST http://"));
  const std::string key = machine_.Path(std::string(enrol::kBrokerFolderOfAgent) + "broker.key");
  const std::string request =
      machine_.Path(std::string(enrol::kBrokerFolderOfAgent) + "broker.csr");
  EXPECT_EQ(access(key.c_str(), F_OK), 0);
  EXPECT_EQ(access(request.c_str(), F_OK), 0);

  std::string question;
  for (int waited = 0; waited < kGuardMs && question.empty(); waited += kRepeatMs) {
    RunOn(display_.Name(), {CLOSE_REQUEST_PROGRAM, window_});
    question = FindOtherWindow(display_.Name(), "Corvane Gatehouse", window_, kRepeatMs);
  }
  ASSERT_FALSE(question.empty()) << "no question after the close box";
  EXPECT_EQ(PressKeyUntilEnded(display_.Name(), question, "Return", program_), 0);
  EXPECT_NE(access(key.c_str(), F_OK), 0);
  EXPECT_NE(access(request.c_str(), F_OK), 0);
  EXPECT_NE(Log().find("AbandonCertificateRequest() Request abandoned"), std::string::npos)
      << Log();
}

}  // namespace

}  // namespace gw::ui
