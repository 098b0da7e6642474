// Tools run for catalog templates: found as the executable or its script, given their
// arguments exactly, read for at most the designed wait, and never looked for outside the
// tools folder.
#include "diagnostics/tool_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/message_catalog.h"
#include "diagnostics/template_expansion.h"
#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::diagnostics {

namespace {

// Prints each argument on a line of its own.
constexpr const char* kEchoScript = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";

class Tools : public ::testing::Test {
 protected:
  Tools() {
    machine_.MakeFolder("tools");
    catalog_.SetToolsFolder(machine_.Path("tools"));
    catalog_.SetLanguage("DEU");
  }
  void WriteTool(const std::string& name, const std::string& script, bool executable) {
    machine_.WriteFile("tools/" + name, script);
    chmod(machine_.Path("tools/" + name).c_str(), executable ? 0700 : 0600);
  }
  int Run(std::string_view name, std::string_view tool, std::string& out) {
    return RunTool(catalog_, out, name, tool);
  }

  test_support::FakeMachine machine_;
  MessageCatalog catalog_;
};

TEST_F(Tools, AnExecutableGetsEachOptionAsOneArgument) {
  WriteTool("show", std::string("#!/bin/sh\n") + kEchoScript, true);
  WriteTool("show.sh", "echo the script must not run\n", false);
  catalog_.AddParameter("dir", "C:\\Program Files\\");
  catalog_.AddParameter("text", "a \"quoted\" <b> \xC3\xA4");
  std::string out = "kept ";
  ASSERT_EQ(Run("ref", "show", out), 0);
  EXPECT_EQ(out,
            "kept -g\nDEU\n-n\nref\n-p\ndir=C:\\Program Files\\\n"
            "-p\ntext=a &quot;quoted&quot; &lt;b&gt; &#xC3;&#xA4;\n");
}

TEST_F(Tools, AScriptRunsThroughTheShellAndMayWriteNothing) {
  WriteTool("quiet.sh", "exit 3\n", false);
  WriteTool("args.sh", kEchoScript, false);
  catalog_.SetLanguage("");
  std::string out;
  EXPECT_EQ(Run("", "quiet", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run("", "args", out), 0);
  EXPECT_EQ(out, "");  // no language, no name, no parameters: no arguments
}

TEST_F(Tools, AMissingOrUnrunnableToolIsNoTool) {
  WriteTool("plain", "echo not executable\n", false);
  std::string out;
  EXPECT_EQ(Run("", "missing", out), 1);
  EXPECT_EQ(Run("", "plain", out), 1);
  machine_.MakeFolder("tools/folder.sh");
  EXPECT_EQ(Run("", "folder", out), 1);
  catalog_.SetToolsFolder("");
  EXPECT_EQ(Run("", "plain", out), 1);
  EXPECT_EQ(out, "");
}

TEST_F(Tools, ANameWithAPathSeparatorNeverReachesTheDisk) {
  WriteTool("show", std::string("#!/bin/sh\n") + kEchoScript, true);
  static int looks;
  looks = 0;
  platform::SystemCallOverride countStat(platform::g_systemCalls.stat,
                                         [](const char*, struct stat*) { return ++looks, -1; });
  platform::SystemCallOverride countAccess(platform::g_systemCalls.access,
                                           [](const char*, int) { return ++looks, -1; });
  std::string out;
  for (const char* tool : {"../tools/show", "sub/show", "..\\show", "/bin/sh", ""}) {
    EXPECT_EQ(Run("", tool, out), 1) << tool;
  }
  EXPECT_EQ(looks, 0);
  EXPECT_EQ(out, "");
}

TEST_F(Tools, AHangingToolIsEndedAfterTheWaitWithWhatItWroteByThen) {
  WriteTool("hang.sh", "echo $$\nexec sleep 60\n", false);
  std::string out;
  ASSERT_EQ(Run("", "hang", out), 0);
  ASSERT_FALSE(out.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(out));
  // Ended and reaped: not even a zombie is left under that number.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(Tools, OutputIsCutWellBelowTheExpansionLimitAtACharacter) {
  // 24,000 bytes of three-byte characters: more than the cap, less than the limit of a
  // whole expansion, so the line stays, with the text after the tool's output.
  WriteTool("big.sh", "yes '\xE2\x82\xAC' | head -n 8000 | tr -d '\\n'\n", false);
  std::string out;
  ASSERT_EQ(ExpandTemplate(catalog_, "[%x:execute(big)%] tail", out), 0);
  // 16 KiB is 5461 characters and one byte: the cut falls after the last whole one.
  ASSERT_EQ(out.size(), 1 + 5461 * 3 + 6);
  EXPECT_EQ(out.substr(out.size() - 9), "\xE2\x82\xAC] tail");
}

// A clock that moves only when the runner waits: each poll takes its whole timeout.
std::uint64_t g_fakeNowMs;
int FakeClock(clockid_t, struct timespec* now) {
  now->tv_sec = static_cast<time_t>(g_fakeNowMs / 1000);
  now->tv_nsec = static_cast<long>(g_fakeNowMs % 1000) * 1000000;
  return 0;
}
int FakePoll(struct pollfd*, nfds_t, int timeoutMs) {
  g_fakeNowMs += static_cast<std::uint64_t>(timeoutMs);
  return 0;
}

TEST_F(Tools, AHangingToolIsKilledAfterThreeSecondsOfItsClock) {
  WriteTool("hang.sh", "exec sleep 100000\n", false);
  g_fakeNowMs = 1000000;
  static std::uint64_t killedAtMs;
  static int killedSignal;
  killedAtMs = 0;
  killedSignal = 0;
  std::string out;
  {
    platform::SystemCallOverride clock(platform::g_systemCalls.clock_gettime, FakeClock);
    platform::SystemCallOverride poll(platform::g_systemCalls.poll, FakePoll);
    platform::SystemCallOverride kill(platform::g_systemCalls.kill, [](pid_t pid, int signal) {
      killedAtMs = g_fakeNowMs;
      killedSignal = signal;
      return ::kill(pid, signal);
    });
    // Without the kill the reaping would wait the tool's whole sleep.
    ASSERT_EQ(Run("", "hang", out), 0);
  }
  EXPECT_EQ(killedAtMs, 1000000u + 3000u);
  EXPECT_EQ(killedSignal, SIGKILL);
}

TEST_F(Tools, TheToolsGroupIsKilledBeforeItIsReaped) {
  // Once reaped, the group's number may belong to an unrelated group: killing it then
  // could end someone else's processes.
  WriteTool("quick.sh", "echo done\n", false);
  static std::vector<std::string> calls;
  calls.clear();
  platform::SystemCallOverride kill(platform::g_systemCalls.kill, [](pid_t pid, int signal) {
    calls.push_back(pid < 0 ? "kill group" : "kill one");
    return ::kill(pid, signal);
  });
  platform::SystemCallOverride wait(platform::g_systemCalls.waitpid,
                                    [](pid_t pid, int* status, int options) {
                                      const pid_t reaped = ::waitpid(pid, status, options);
                                      if (reaped > 0) calls.push_back("reap");
                                      return reaped;
                                    });
  std::string out;
  ASSERT_EQ(Run("", "quick", out), 0);
  EXPECT_EQ(out, "done\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"kill group", "reap"}));
}

TEST(RunAndCapture, ReportsAProgramThatCannotStart) {
  std::string out;
  EXPECT_EQ(RunAndCapture(out, {"/nonexistent/program"}), 1);
  EXPECT_EQ(RunAndCapture(out, {}), 1);
  EXPECT_EQ(RunAndCapture(out, {"/bin/sh", "-c", "printf 'a\\nb'; echo err >&2"}), 0);
  EXPECT_EQ(out, "a\nberr\n");
}

}  // namespace

}  // namespace gw::diagnostics
