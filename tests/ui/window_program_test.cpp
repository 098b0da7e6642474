// The built program asked for its window: under a real X server (Xvfb) through the xcb
// platform its window appears and closes by the keyboard; without any display it says so
// in one line and ends with 0. On the desktop the usage box is a window as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/fake_machine.h"

namespace {

using test_support::ChildProgram;

constexpr int kGuardMs = 30000;  // reached only when something is broken

std::vector<std::string> ProgramEnvironment(const test_support::FakeMachine& machine,
                                            const std::string& display) {
  std::vector<std::string> environment{"GATEWRIGHT_SYSROOT=" + machine.Root(),
                                       "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + machine.Root()};
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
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

// xdotool's id of the visible window named `title`, waited for; empty, with a failure
// that quotes xdotool, when it did not appear.
std::string FindWindow(const std::string& display, const std::string& title) {
  ChildProgram search;
  if (!search.Start({XDOTOOL_PROGRAM, "search", "--sync", "--onlyvisible", "--name",
                     "^" + title + "$"},
                    {"DISPLAY=" + display})) {
    ADD_FAILURE() << "cannot start xdotool";
    return "";
  }
  if (!search.WaitForLines(ChildProgram::Output, 1, kGuardMs, Any)) {
    std::string errors;
    for (const std::string& line : search.Lines(ChildProgram::Error)) errors += line + "\n";
    ADD_FAILURE() << "no window \"" << title << "\" on " << display << ": " << errors;
    return "";
  }
  search.Wait(kGuardMs);
  return search.Lines(ChildProgram::Output)[0];
}

// Presses `key` in the window until the program ends, and gives its exit status (-1 when
// it never ended). A window just mapped may not take keys yet, so a key that found no
// listener is pressed again. The window may be gone before the key's release arrives,
// which xdotool reports as an error of its own: only the program's end counts.
int PressKeyUntilEnded(const std::string& display, const std::string& window, const char* key,
                       ChildProgram& program) {
  constexpr int kAnswerMs = 2000;
  for (int waited = 0; waited < kGuardMs; waited += kAnswerMs) {
    ChildProgram press;
    if (!press.Start({XDOTOOL_PROGRAM, "key", "--window", window, key}, {"DISPLAY=" + display})) {
      ADD_FAILURE() << "cannot start xdotool";
      return -1;
    }
    press.Wait(kGuardMs);
    const int status = program.Wait(kAnswerMs);
    if (status != -1) return status;
  }
  return -1;
}

TEST(WindowProgramTest, WindowAndUsageBoxUnderXvfb) {
  ChildProgram server;
  ASSERT_TRUE(server.Start({XVFB_PROGRAM, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                            "1024x768x24"},
                           {"PATH=/usr/bin:/bin"}));
  ASSERT_TRUE(server.WaitForLines(ChildProgram::Output, 1, kGuardMs, Any));
  const std::string display = ":" + server.Lines(ChildProgram::Output)[0];

  test_support::FakeMachine machine;
  ChildProgram program;
  ASSERT_TRUE(program.Start({GATEWRIGHT_PROGRAM}, ProgramEnvironment(machine, display)));

  const std::string window = FindWindow(display, "Corvane Gatehouse");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(PressKeyUntilEnded(display, window, "Escape", program), 0);

  ChildProgram usage;
  ASSERT_TRUE(usage.Start({GATEWRIGHT_PROGRAM, "/h"}, ProgramEnvironment(machine, display)));
  const std::string box = FindWindow(display, "Gatewright");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(usage.Lines(ChildProgram::Output).empty());  // not on the terminal
  EXPECT_EQ(PressKeyUntilEnded(display, box, "Return", usage), 0);
  server.Terminate();
  server.Wait(kGuardMs);
}

}  // namespace
